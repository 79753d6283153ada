#pragma once
// The entry log: each form the browser extension filled, for whom, on which
// page, by when its draw closes and what came of it. Kept in a CSV file
// beside the settings file, as a spreadsheet opens it in Japanese (UTF-8
// with a byte-order mark, CR LF). No widgets.
#include "Base/PathBytes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

struct Entry {
    QString when;     // 2027-01-04 16:20
    QString person;   // 使う人's name
    QString site;     // the page's title
    QString url;      // scheme, host and path
    QString deadline; // 2027-01-31, or empty
    QString result;   // 当選, 落選 or empty
    bool operator==(const Entry&) const = default;
};

class EntryLog : public QObject {
    Q_OBJECT
public:
    static constexpr const char* FileName = "Pirum-entries.csv";
    static constexpr qsizetype MaxFileSize = 64 * 1024 * 1024;
    static constexpr int SaveDelayMsecs = 2000;
    // The URL of an entry made by a paste on a click, whose address is not known.
    static QString PastedMark() { return QStringLiteral("（クリックで貼り付け）"); }

    // The file's bytes for these entries, and the entries of a file's
    // bytes (also as a spreadsheet saved it back: without the mark, in
    // Windows-932, LF line ends, its own writing of dates and times).
    static QByteArray ToCsv(const QList<Entry>& entries);
    static QList<Entry> FromCsv(const QByteArray& bytes);
    // What is kept of a page's address: no query, no fragment, no password.
    static QString Address(const QString& url);
    static QString TimeText(const QDateTime& time);
    // The entry's deadline, or a null date when it has none (or text that
    // is no date).
    static QDate DeadlineOf(const Entry& entry);

    // The log of the file at `path`, read at its first use.
    explicit EntryLog(PathBytes path);
    ~EntryLog() override;
    const PathBytes& Path() const { return path_; }

    // Oldest first, as in the file. Reads the file again when another
    // program changed it and nothing of ours is unsaved.
    const QList<Entry>& Entries();
    void Add(const Entry& entry);
    void SetResult(qsizetype i, const QString& result);
    void Remove(qsizetype i);

    // Saves what is not on disk yet; gives 0 or the FileAccess::Problem.
    int Save();
    bool Saved() const { return saved_; }
    // Why the file could not be read, or empty. Such a file is never
    // written over: what is added stays in memory.
    QString ReadProblem() const { return readProblem_; }
    void SetSaveDelay(int msecs) { timer_.setInterval(msecs); }

signals:
    // After each change of the entries (also a read of the file anew).
    void Changed();
    // A save after a change failed, and why.
    void SaveFailed(const QString& reason);

private:
    void load();
    void refresh();
    void changed();

    PathBytes path_;
    QList<Entry> entries_;
    bool loaded_ = false;
    bool saved_ = true;
    bool unreadable_ = false;
    QString readProblem_;
    struct Stamp;
    std::unique_ptr<Stamp> stamp_;
    QTimer timer_;
};
