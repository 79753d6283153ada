#include "Unit1/Deadline.h"

#include "Unit1/CopyFormats.h"

#include <QList>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>

namespace Deadline {

namespace {

using CopyFormats::DateAt;

// The words a page puts before (or after) the day its draw closes.
const QRegularExpression& keywords() {
    static const QRegularExpression re(QStringLiteral(
        "締め?切り?|〆切り?|〆|期限|(?:応募|受付|募集|キャンペーン|実施|開催|エントリー)期間"));
    return re;
}

// Between the two dates of a period: a weekday, a time, a range mark.
const QRegularExpression& periodGap() {
    static const QRegularExpression re(
        QStringLiteral(R"(^日?(?:\s|\([^()\n]{1,3}\)|\d{1,2}:\d{2}|\d{1,2}時(?:\d{1,2}分)?|まで)*)"
                       R"((?:~|〜|-|―|‐|から|より)\s*(?:\s|\d{1,2}:\d{2}|\d{1,2}時)*$)"));
    return re;
}

QDate dayOf(const DateAt& d) {
    return QDate(d.year, d.month, d.day);
}

// A month and day alone, in the year that puts it nearest `near`.
QDate nearest(int month, int day, QDate near) {
    QDate best;
    for (int year = near.year() - 1; year <= near.year() + 1; ++year) {
        const QDate d(year, month, day);
        if (d.isValid() &&
            (!best.isValid() || std::abs(d.daysTo(near)) < std::abs(best.daysTo(near))))
            best = d;
    }
    return best;
}

} // namespace

QDate Find(const QString& pageText, QDate today) {
    const QString t = CopyFormats::DateText(pageText);
    const QList<DateAt> found = CopyFormats::DatesIn(t);
    // Each date with its year: the page's nearest full date tells a bare one's.
    QList<QDate> days;
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (found[i].year) {
            days << dayOf(found[i]);
            continue;
        }
        std::optional<qsizetype> near;
        for (qsizetype j = 0; j < found.size(); ++j) {
            const auto gap = [&](qsizetype k) { return std::abs(found[k].start - found[i].start); };
            if (found[j].year && (!near || gap(j) < gap(*near))) near = j;
        }
        days << nearest(found[i].month, found[i].day, near ? dayOf(found[*near]) : today);
    }
    // The last day of the period that starts at found[i].
    const auto periodEnd = [&](qsizetype i) {
        while (i + 1 < found.size()) {
            const QString gap = t.mid(found[i].end, found[i + 1].start - found[i].end);
            if (gap.size() > 30 || !periodGap().match(gap).hasMatch()) break;
            ++i;
        }
        QDate end = days[i];
        return end;
    };
    QList<QDate> deadlines;
    for (auto it = keywords().globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The first date after the word, on its line or the next.
        const auto after = std::find_if(found.begin(), found.end(), [&](const DateAt& d) {
            return d.start >= m.capturedEnd();
        });
        if (after != found.end()) {
            const QString between = t.mid(m.capturedEnd(), after->start - m.capturedEnd());
            if (between.size() <= 40 && between.count(u'\n') <= 1 &&
                !keywords().match(between).hasMatch()) {
                deadlines << periodEnd(after - found.begin());
                continue;
            }
        }
        // Or the date just before it: 2027年1月31日（日）締切.
        const auto before = std::find_if(found.rbegin(), found.rend(), [&](const DateAt& d) {
            return d.end <= m.capturedStart();
        });
        if (before != found.rend()) {
            const QString between = t.mid(before->end, m.capturedStart() - before->end);
            if (between.size() <= 20 && !between.contains(u'\n'))
                deadlines << days[found.rend() - before - 1];
        }
    }
    std::sort(deadlines.begin(), deadlines.end());
    const auto coming =
        std::find_if(deadlines.begin(), deadlines.end(), [&](QDate d) { return d >= today; });
    if (coming != deadlines.end()) return *coming;
    return deadlines.isEmpty() ? QDate() : deadlines.last();
}

} // namespace Deadline
