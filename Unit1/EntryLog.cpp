/*
 * Turns entries into CSV bytes and back, and keeps a list of them in step with one file on disk.
 * Reading runs from bytes to text, to records, to entries, with dates and times brought to one
 * form on the way; writing quotes the fields and puts the mark and header in front. The public
 * calls that read or edit the list go through refresh() first, which loads the file or takes in an
 * outside change. An edit then clears saved_ and restarts a timer, whose end calls Save(). The
 * saved_ flag and the file's stamp together decide whether the disk or the memory counts.
 */
#include "Unit1/EntryLog.h"

#include "Base/Text.h"
#include "Platform/System/FileAccess.h"
#include "Platform/System/FileReplace.h"

#include <QStringDecoder>
#include <QUrl>
#include <array>

namespace {

const QByteArray Mark = QByteArrayLiteral("\xEF\xBB\xBF");
const std::array<QString, 6> Header = {QStringLiteral("日時"),   QStringLiteral("使う人"),
                                       QStringLiteral("サイト"), QStringLiteral("URL"),
                                       QStringLiteral("締切"),   QStringLiteral("結果")};

QString quoted(QString field) {
    // A spreadsheet takes a cell that starts so for a formula: a page's
    // title must not run as one.
    if (!field.isEmpty() && QStringLiteral("=+-@").contains(field[0])) field.prepend(u'\'');
    // The apostrophe put in front above also forces quotes: =A1 is written as "'=A1", and
    // unquotedFormula takes the apostrophe off again on reading.
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\r') ||
        field.contains(u'\n') || field.startsWith(u'\''))
        return QStringLiteral("\"") + field.replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
               QStringLiteral("\"");
    return field;
}

QString unquotedFormula(const QString& field) {
    // Only an apostrophe before one of the four formula characters goes; 'abc keeps its own. The
    // size test keeps field[1] in range.
    if (field.size() > 1 && field[0] == u'\'' && QStringLiteral("=+-@").contains(field[1]))
        return field.mid(1);
    return field;
}

// RFC 4180 records; line ends CR LF, LF or CR alone.
QList<QStringList> records(const QString& text) {
    QList<QStringList> out;
    QStringList record;
    QString field;
    // `any` tells that the record already has a field, so that text ending in a comma keeps its
    // last, empty one: "a," without a line end gives "a" and "".
    bool quotedField = false, any = false;
    const auto endField = [&] {
        record << field;
        field.clear();
        any = true;
    };
    const auto endRecord = [&] {
        endField();
        // A blank line is a record of one empty field and is dropped.
        if (!(record.size() == 1 && record[0].isEmpty())) out << record;
        record.clear();
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quotedField) {
            if (c != u'"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else {
                quotedField = false;
            }
        } else if (c == u'"' && field.isEmpty()) {
            quotedField = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            endRecord();
        } else {
            field += c;
        }
    }
    if (any || !field.isEmpty()) endRecord();
    return out;
}

QString text(const QByteArray& bytes) {
    if (bytes.startsWith(Mark)) return QString::fromUtf8(bytes.mid(Mark.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Must be a QString, not auto: the decoder works only when its result is converted, and
    // hasError() below is to be asked after that.
    const QString s = utf8(bytes);
    if (!utf8.hasError()) return s;
    // A spreadsheet's "CSV" in Japanese is Windows-932.
    return Cp932::decode(bytes);
}

// A spreadsheet writes the dates back its own way: 2027/1/31, 2027/1/4 16:20.
QString dateText(const QString& s) {
    const QString t = s.trimmed();
    for (const char* f : {"yyyy-MM-dd", "yyyy/M/d", "yyyy-M-d", "yyyy.M.d"})
        if (const QDate d = QDate::fromString(t, QString::fromLatin1(f)); d.isValid())
            return d.toString(u"yyyy-MM-dd");
    // Text in none of the forms comes back untouched, spaces included, so that a note typed in
    // place of a date is kept.
    return s;
}
QString timeText(const QString& s) {
    const QString t = s.trimmed();
    // Seconds are read but not kept: 2027/1/4 16:20:35 becomes 2027-01-04 16:20.
    for (const char* f :
         {"yyyy-MM-dd HH:mm", "yyyy-MM-dd H:mm", "yyyy/M/d H:mm", "yyyy/M/d H:mm:ss",
          "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm"})
        if (const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f)); d.isValid())
            return EntryLog::TimeText(d);
    return s;
}

} // namespace

struct EntryLog::Stamp {
    FileAccess::Stamp stamp;
};

QByteArray EntryLog::ToCsv(const QList<Entry>& entries) {
    QString out;
    for (size_t i = 0; i < Header.size(); ++i)
        out += (i ? QStringLiteral(",") : QString()) + Header[i];
    out += QStringLiteral("\r\n");
    for (const Entry& e : entries)
        out += QStringList{quoted(e.when), quoted(e.person),   quoted(e.site),
                           quoted(e.url),  quoted(e.deadline), quoted(e.result)}
                   .join(u',') +
               QStringLiteral("\r\n");
    return Mark + out.toUtf8();
}

QList<Entry> EntryLog::FromCsv(const QByteArray& bytes) {
    QList<QStringList> rows = records(text(bytes));
    // Columns by the header's names (a spreadsheet may have moved them),
    // else in the file's own order.
    std::array<qsizetype, 6> column = {0, 1, 2, 3, 4, 5};
    // The first row counts as a header when 日時 stands anywhere in it; otherwise it is read as an
    // entry. A header name not found gives -1, and that field is then empty in each entry, as is
    // one past the end of a short row.
    if (!rows.isEmpty() && rows[0].contains(Header[0])) {
        for (size_t i = 0; i < Header.size(); ++i)
            column[i] = rows[0].indexOf(Header[i]);
        rows.removeFirst();
    }
    QList<Entry> out;
    for (const QStringList& r : rows) {
        const auto at = [&](size_t i) {
            return column[i] >= 0 && column[i] < r.size() ? unquotedFormula(r[column[i]])
                                                          : QString();
        };
        out << Entry{timeText(at(0)), at(1), at(2), at(3), dateText(at(4)), at(5)};
    }
    return out;
}

QString EntryLog::Address(const QString& url) {
    return QUrl(url)
        .adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

QString EntryLog::TimeText(const QDateTime& time) {
    return time.toString(u"yyyy-MM-dd HH:mm");
}

QDate EntryLog::DeadlineOf(const Entry& entry) {
    return QDate::fromString(entry.deadline, u"yyyy-MM-dd");
}

// Each change starts the delay anew, so a run of quick edits ends in one write. SaveFailed comes
// only from the timer's save; a direct caller of Save() gets the code itself.
EntryLog::EntryLog(PathBytes path) : path_(std::move(path)), stamp_(std::make_unique<Stamp>()) {
    timer_.setSingleShot(true);
    timer_.setInterval(SaveDelayMsecs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (const int why = Save()) emit SaveFailed(FileAccess::Reason(why, false, MaxFileSize));
    });
}

// Defined here because unique_ptr needs the complete Stamp to delete it.
EntryLog::~EntryLog() = default;

void EntryLog::load() {
    loaded_ = true;
    const FileAccess::Stamp now = FileAccess::StampOf(path_);
    // Noted before the read, so that a file that cannot be read is not tried again at each
    // refresh() until it changes. After a good read, the stamp that came with the bytes replaces
    // it.
    stamp_->stamp = now;
    if (!now.exists) return;
    FileAccess::Contents file = FileAccess::ReadWhole(path_, MaxFileSize);
    if (!file.bytes) {
        unreadable_ = true;
        readProblem_ = FileAccess::Reason(file.problem, true, MaxFileSize);
        return;
    }
    unreadable_ = false;
    readProblem_.clear();
    stamp_->stamp = file.stamp;
    entries_ = FromCsv(*file.bytes);
}

void EntryLog::refresh() {
    if (!loaded_) {
        load();
        return;
    }
    // With unsaved edits the file is not looked at, since load() would replace them.
    if (!saved_ || FileAccess::StampOf(path_) == stamp_->stamp) return;
    load();
    emit Changed();
}

const QList<Entry>& EntryLog::Entries() {
    refresh();
    return entries_;
}

void EntryLog::changed() {
    // Cleared before the signal, so that a listener calling Entries() gets the edited list and not
    // a reread.
    saved_ = false;
    timer_.start();
    emit Changed();
}

void EntryLog::Add(const Entry& entry) {
    refresh();
    entries_ << entry;
    changed();
}

void EntryLog::SetResult(qsizetype i, const QString& result) {
    refresh();
    // Setting the result it already has is no change: no save and no signal.
    if (i < 0 || i >= entries_.size() || entries_[i].result == result) return;
    entries_[i].result = result;
    changed();
}

void EntryLog::Remove(qsizetype i) {
    refresh();
    if (i < 0 || i >= entries_.size()) return;
    entries_.removeAt(i);
    changed();
}

// A failed save leaves saved_ false and the timer stopped; the next edit or call tries again.
int EntryLog::Save() {
    timer_.stop();
    if (saved_) return 0;
    if (unreadable_) return FileAccess::Unread;
    const QByteArray bytes = ToCsv(entries_);
    // The limit is the one load() reads with, so a larger file could not be read back.
    if (bytes.size() > MaxFileSize) return FileAccess::SaveTooLarge;
    if (const int why = ReplaceFile(path_, bytes)) return why;
    saved_ = true;
    // Takes the stamp of our own write, which refresh() would otherwise see as another program's
    // change.
    stamp_->stamp = FileAccess::StampOf(path_);
    return 0;
}
