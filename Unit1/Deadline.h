#pragma once
// When a campaign page says its draw closes: the date after 締切, 〆切,
// 応募期間 and the like, in any writing CopyFormats reads. No widgets.
#include <QDate>
#include <QString>

namespace Deadline {

// The deadline the page's text names, or a null date. A period (応募期間：
// 1月10日～2月28日) closes on its last day; a date without its year takes
// the year that puts it nearest the page's other dates (or `today`, when
// the page has none). Of several deadlines (a draw in rounds), the first
// not before `today`, else the last.
QDate Find(const QString& pageText, QDate today);

} // namespace Deadline
