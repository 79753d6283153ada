#pragma once
#include "Platform/Profile/IniRules.h"

#include <QByteArrayView>
#include <QList>
#include <cstdint>
#include <stdexcept>
#include <utility>

// Finds the position of a name (a section's group, a key's line) by the
// reading rules' comparison. An open-addressed table of positions only, four
// bytes a slot: the names stay in the file's bytes and are compared there,
// which keeps a file of millions of short names within a few times its size.
// Positions start at 1 and stay under 2^28; 0 is "none".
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

    // The same with the name's hash given (tests give names one hash; the
    // table grows by the names' own hashes, so such tests stay under
    // `InitialSlots` * 3 / 4 names).
    template <typename NameAt>
    size_t find(size_t hash, QByteArrayView name, const NameAt& nameAt) const {
        if (slots_.isEmpty()) return 0;
        size_t free = 0;
        return probe(hash, name, nameAt, free);
    }
    template <typename NameAt>
    bool add(size_t hash, QByteArrayView name, size_t at, const NameAt& nameAt) {
        size_t free = 0;
        if (!slots_.isEmpty() && probe(hash, name, nameAt, free)) return false;
        if (at > PositionMask) throw std::length_error("too many names for the index");
        if ((count_ + 1) * 4 > size_t(slots_.size()) * 3) {
            grow(nameAt);
            place(hash, uint32_t(at));
        } else {
            slots_[qsizetype(free)] = tagOf(hash) | uint32_t(at); // where the search ended
        }
        ++count_;
        return true;
    }

    // Room for about `names` names before the first growth (an empty index only).
    void reserve(size_t names) {
        if (count_ != 0) return;
        qsizetype size = InitialSlots;
        while (size_t(size) * 3 < names * 4)
            size *= 2;
        slots_ = QList<uint32_t>(size, 0);
    }

    static constexpr qsizetype InitialSlots = 8;

private:
    // A slot holds a position and three more bits of its name's hash, so that
    // most names of other hashes are passed without reading them; the top bit
    // marks a slot not yet moved while the table grows.
    static constexpr uint32_t PositionMask = (uint32_t(1) << 28) - 1;
    static constexpr uint32_t TagMask = uint32_t(7) << 28;
    static constexpr uint32_t Pending = uint32_t(1) << 31;
    static constexpr uint32_t tagOf(size_t hash) { return uint32_t(hash >> 61) << 28; }

    // The position of a name, or 0 and in `free` the empty slot that ends
    // the run of slots from its home (a table of no slots has none).
    template <typename NameAt>
    size_t probe(size_t hash, QByteArrayView name, const NameAt& nameAt, size_t& free) const {
        const uint32_t* table = slots_.constData();
        const size_t mask = size_t(slots_.size()) - 1;
        const uint32_t tag = tagOf(hash);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const uint32_t slot = table[i];
            if (slot == 0) {
                free = i;
                return 0;
            }
            if ((slot & TagMask) == tag && IniRules::sameName(nameAt(slot & PositionMask), name))
                return slot & PositionMask;
        }
    }
    void place(size_t hash, uint32_t at) {
        const size_t mask = size_t(slots_.size()) - 1;
        size_t i = hash & mask;
        while (slots_[qsizetype(i)] != 0)
            i = (i + 1) & mask;
        slots_[qsizetype(i)] = tagOf(hash) | at;
    }
    // Doubles the table where it is (realloc), never beside a copy of it: for
    // a moment both would take three times the memory of the old one. Each
    // name moves once; one not yet moved that stands in the way gives up its
    // slot and moves next, so every name's run of slots from its home holds
    // moved names only.
    template <typename NameAt> void grow(const NameAt& nameAt) {
        const qsizetype old = slots_.size();
        for (uint32_t& slot : slots_)
            if (slot) slot |= Pending;
        slots_.resize(old ? old * 2 : InitialSlots, 0);
        const size_t mask = size_t(slots_.size()) - 1;
        for (qsizetype from = 0; from < old; ++from) {
            uint32_t carried = slots_[from];
            if (!(carried & Pending)) continue;
            slots_[from] = 0;
            while (carried) {
                const uint32_t at = carried & PositionMask;
                const size_t hash = IniRules::nameHash(nameAt(at));
                size_t i = hash & mask;
                while (slots_[qsizetype(i)] != 0 && !(slots_[qsizetype(i)] & Pending))
                    i = (i + 1) & mask;
                carried = slots_[qsizetype(i)]; // 0, or one to move next
                slots_[qsizetype(i)] = tagOf(hash) | at;
            }
        }
    }

    QList<uint32_t> slots_; // a power of two long, at most three quarters full
    size_t count_ = 0;
};
