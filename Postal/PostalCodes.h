#pragma once
// Japan Post's postal codes: the places each code names, from the table
// installed with the program. Plain data, no widgets; the table is read at the
// first look-up, never before.
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace PostalCodes {

// One place a code names: the town area is empty where the code covers the
// whole municipality; for a business code it carries the street as well.
struct Place {
    QString prefecture;
    QString municipality;
    QString area;
    QString Address() const { return prefecture + municipality + area; }
    bool operator==(const Place&) const = default;
};

// The seven digits of a postal code typed in either width, with or without a
// hyphen (or a dash-like sign, or a space) after the third digit and a
// leading 〒;
// empty when the text is no postal code.
QString Normalize(const QString& text);

class Table;

// The codes of one table file, read at the first look-up, never before; an
// unreadable file is tried once only.
class Directory {
public:
    // The file installed with the program when none is given (none when
    // neither place can be trusted).
    explicit Directory(const QString& dataFile = {});
    ~Directory();
    Directory(Directory&&) noexcept;
    Directory& operator=(Directory&&) noexcept;

    // The places of a code as Normalize takes it, in Japan Post's order;
    // empty for an unknown code, or when the table is missing (Available()
    // says which).
    QList<Place> Lookup(const QString& code) const;
    bool Available() const;

    // The names of the municipalities the table knows in a prefecture, or in
    // every prefecture for an empty one; gathered at the first call.
    QStringList Municipalities(const QString& prefecture) const;

    // The date of the table's data (YYYY-MM-DD), read from the file's header
    // alone; empty when the file is missing.
    QString DataDate() const;
    QString DataFile() const;

private:
    const Table* loaded() const;

    QString dataFile_;
    mutable bool read_ = false;
    mutable std::unique_ptr<const Table> table_;
    mutable std::unique_ptr<const QMultiHash<QString, QString>> municipalities_;
};

// Bounds far above the real table (1.4 MB, 3.4 MB unpacked): a file or a
// stated unpacked size beyond them is refused before memory is given to it.
constexpr qsizetype MaxFileSize = qsizetype(8) << 20, MaxTableSize = qsizetype(32) << 20;

// The table in the first of `folders` that only the user or root can have
// put there (the rule of the settings file's folder: see Folders::Untrusted),
// a regular file that is not another user's nor a link to one; empty when
// there is none.
QString TrustedDataFile(const QStringList& folders);

// Where the table is installed: beside the program (a build tree), else in
// the share folder of its installation prefix; each only when trusted, as
// TrustedDataFile says. Empty when neither is.
QString InstalledDataFile();

} // namespace PostalCodes
