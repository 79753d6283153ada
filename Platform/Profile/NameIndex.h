#pragma once
#include "Platform/Profile/IniRules.h"

#include <QByteArrayView>
#include <QHash>
#include <memory>
#include <vector>

// Finds the position of a name (a section's group, a key's line) by the
// reading rules' comparison. The hash of each name key leads to the first
// position of that name; a name whose hash another name has already is kept
// aside and compared one by one. Positions start at 1; 0 is "none".
//
// `nameAt(position)` gives the name stored at a position.
class NameIndex {
public:
    template <typename NameAt> size_t find(QByteArrayView name, const NameAt& nameAt) const {
        return find(IniRules::nameHash(name), name, nameAt);
    }
    // Adds a position under its name; false, and nothing added, when the name
    // has a position already (the first one wins).
    template <typename NameAt> bool add(QByteArrayView name, size_t at, const NameAt& nameAt) {
        return add(IniRules::nameHash(name), name, at, nameAt);
    }

    // The same with the name's hash given (tests give two names one hash).
    template <typename NameAt>
    size_t find(size_t hash, QByteArrayView name, const NameAt& nameAt) const {
        if (const auto it = first_.constFind(hash);
            it != first_.cend() && IniRules::sameName(nameAt(*it), name))
            return *it;
        if (shared_)
            for (const size_t at : *shared_)
                if (IniRules::sameName(nameAt(at), name)) return at;
        return 0;
    }
    template <typename NameAt>
    bool add(size_t hash, QByteArrayView name, size_t at, const NameAt& nameAt) {
        // One look-up: a hash not seen yet gets its slot here, as 0.
        size_t& first = first_[hash];
        if (first == 0) {
            first = at;
            return true; // a name of a new hash cannot be among the shared ones
        }
        if (find(hash, name, nameAt)) return false;
        if (!shared_) shared_ = std::make_unique<std::vector<size_t>>();
        shared_->push_back(at);
        return true;
    }

    void reserve(qsizetype names) {
        if (names > 0) first_.reserve(names); // an empty index costs nothing
    }

private:
    QHash<size_t, size_t> first_;
    // Almost always none: made for the first name whose hash is taken.
    std::unique_ptr<std::vector<size_t>> shared_;
};
