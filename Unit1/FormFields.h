#pragma once
// Which field of a web form wants which row, and in which writing, decided
// from what the page says of each field: its label, attributes, neighbours
// and options. Plain data in, plain data out; no widgets, no browser.
#include "Postal/PostalCodes.h"
#include "Unit1/RowTable.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>

namespace FormFields {

struct Option {
    QString text;  // what the user sees
    QString value; // what the form sends
};

// What the extension reports of one form control.
struct Field {
    QString tag;  // input, select, textarea
    QString type; // the input's type; empty for a select or textarea
    QString name, id, className;
    QString label; // its <label>, the text before it, its table header or <dt>
    QString placeholder, autocomplete, pattern, inputMode;
    int maxLength = -1;    // none
    QList<Option> options; // a select's options; a radio's own value and label
    bool usable = true;    // visible, enabled, writable, in the user's frame
    bool edited = false;   // the user typed into it already
};

enum class Kind {
    None,  // nothing of ours
    Leave, // never filled: passwords, cards, consent, free text …
    Name,
    Katakana,
    Hiragana,
    Postal,
    Address, // any run of its parts, the prefecture alone included
    Phone,
    Email,
    Sex,
    Birth,
    Age,
    Job,
    Workplace,
    Url,
};

// An address's parts, as a mask: a field takes a run of them.
enum AddressPart : unsigned {
    Prefecture = 1,
    Municipality = 2,
    Town = 4,
    Building = 8,
    WholeAddress = 15,
};

struct Want {
    Kind kind = Kind::None;
    int part = 0;         // 1-based, of `parts`; 0 for the whole value
    int parts = 1;        // boxes the value is split into
    unsigned address = 0; // for Kind::Address
    bool confirm = false; // an e-mail's second box
    bool operator==(const Want&) const = default;
};

// What each field wants, in the form's order. Neighbours count: three phone
// boxes in a row are its three parts.
QList<Want> Classify(const QList<Field>& fields);

// The values of the person shown, as the rows show them.
struct Person {
    std::array<QString, RowCount> rows;
    const QString& row(RowId r) const { return rows[size_t(RowIndex(r))]; }
    QList<PostalCodes::Place> places; // of the postal code's row, when known
};

struct Fill {
    enum class Outcome { None, Set, Left };
    Outcome outcome = Outcome::None;
    QString value; // the text, the option's value to select, or the radio's to check
    QString why;   // for Left: what the note says of it
};

// For each field, what to set. A value that does not fit the field
// (maxlength, no matching option) is left, never cut or guessed.
QList<Fill> Plan(const QList<Field>& fields, const Person& person, QDate today);

// What the page is told afterwards: 「12項目を入力しました。職業は選べる値がありません」.
QString Note(const QList<Fill>& fills);

// The fields as the browser extension reports them, and the answer it takes:
// one {set, value} a field, in the same order, and the note.
QList<Field> FieldsFromJson(const QJsonArray& fields);
QJsonObject ReplyToJson(const QList<Fill>& fills);

} // namespace FormFields
