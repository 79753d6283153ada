#pragma once
// Where a name written without a space splits into 姓 and 名, from Debian's
// list of personal names (mecab-ipadic's Noun.name.csv: EUC-JP lines tagged
// 人名,姓 and 人名,名, each with its katakana reading). Read at the first split
// a fill needs, never at start-up; without the file nothing is split.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class NameDictionary {
public:
    // Where Debian installs the list.
    static QString DefaultFile();

    explicit NameDictionary(QString file);

    // The one a fill uses, reading DefaultFile() unless told another.
    static const NameDictionary& Shared();
    // Another file for Shared() (a test's seam), read at its first use.
    static void UseFile(const QString& file);

    // Where `name` (山田太郎) splits: the surname's length, leaving at least
    // one character. Of the surnames it starts with, one with a reading that
    // `reading` (the name's kana row, either writing, its space aside) starts
    // with comes first, then one whose rest is a known given name, then the
    // longest.
    std::optional<qsizetype> SplitName(const QString& name, const QString& reading = {}) const;

    // Where the kana `reading` (ヤマダタロウ, either writing) splits: at a
    // reading of `surname` when one fits, else at the longest surname
    // reading it starts with, one whose rest reads as a given name first.
    std::optional<qsizetype> SplitReading(const QString& reading, const QString& surname) const;

    // Whether the file could be read.
    bool Available() const;

private:
    void read() const;

    QString file_;
    mutable bool read_ = false;
    mutable QHash<QString, QStringList> surnames_; // with their readings, in katakana
    mutable QSet<QString> givenNames_, surnameReadings_, givenReadings_;
};
