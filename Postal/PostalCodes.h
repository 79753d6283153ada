#pragma once
// Japan Post's postal codes: the places each code names, from the table
// installed with the program. Plain data, no widgets; the table is read at the
// first look-up, never before.
#include <QList>
#include <QString>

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
// hyphen (or a dash-like sign) after the third digit and a leading 〒;
// empty when the text is no postal code.
QString Normalize(const QString& text);

// The places of a code as Normalize takes it, in Japan Post's order; empty for
// an unknown code, or when the table is missing (Available() says which).
QList<Place> Lookup(const QString& code);
bool Available();

// The date of the table's data (YYYY-MM-DD), read from the file's header
// alone; empty when the file is missing.
QString DataDate();

// Where the table is: beside the program (a build tree), else in the share
// folder of its installation prefix.
QString DataFile();
// Another table file (tests, benchmarks); drops a table already read.
void SetDataFile(const QString& path);

} // namespace PostalCodes
