// The day a campaign page's draw closes. Each text is written after the
// wording of real Japanese prize-draw pages (a magazine's reader present, a
// food maker's closed campaign, a drugstore's receipt draw, a TV station's
// present corner); each expected date is the day the page means, read by
// hand: the end of the period, the year the page's other dates give.
#include "Unit1/Deadline.h"

#include <QtTest>

class DeadlineTest : public QObject {
    Q_OBJECT
private slots:
    void pages_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("deadline");
        const auto row = [&](const char* tag, const char* text, QDate deadline,
                             QDate today = QDate(2027, 1, 4)) {
            QTest::newRow(tag) << QString::fromUtf8(text) << today << deadline;
        };
        row("応募締切 with weekday and time",
            "新春プレゼントキャンペーン\n応募締切：2027年1月31日（日）23:"
            "59まで\n当選発表は賞品の発送をもって",
            QDate(2027, 1, 31));
        row("応募期間 in the era, both ends",
            "春のお楽しみ抽選会\n応募期間：令和9年1月10日～令和9年2月28日\n抽選で100名様",
            QDate(2027, 2, 28));
        row("キャンペーン期間, the end without its year",
            "キャンペーン期間 2027年1月5日(火)10:00～2月15日(月)23:59", QDate(2027, 2, 15));
        row("a period across the new year",
            "応募期間：2026年12月1日（火）〜1月20日（水）当日消印有効", QDate(2027, 1, 20));
        row("締切 on the next line, slashes", "締切\n2027/3/31(水) 必着", QDate(2027, 3, 31));
        row("〆切 with the era letter", "〆切 R9.2.10 到着分まで", QDate(2027, 2, 10));
        row("the date before 締切", "※2027年1月25日（月）消印有効 締切", QDate(2027, 1, 25));
        row("受付期間 with full-width digits", "受付期間：２０２７年１月１日～２０２７年１月３１日",
            QDate(2027, 1, 31));
        row("締め切り without a year, the page's date tells it",
            "2026年12月20日更新\n読者プレゼント 締め切り：1月15日（金）", QDate(2027, 1, 15));
        row("an old page: its own year, not this one",
            "応募期間：2025年11月1日（土）～12月15日（月）", QDate(2025, 12, 15));
        row("a bare date with no other date on the page", "応募〆切 3/15(月)", QDate(2027, 3, 15));
        row("期限 in kanji numerals", "応募期限 令和九年二月一日", QDate(2027, 2, 1));
        row("hyphenated ISO dates", "Entry period（応募期間）: 2027-01-04 - 2027-02-07",
            QDate(2027, 2, 7));
        row("rounds: the first still open",
            "第1回締切：2027年1月10日 第2回締切：2027年2月10日 第3回締切：2027年3月10日",
            QDate(2027, 1, 10));
        row("rounds seen after the second closed",
            "第1回締切：2027年1月10日 第2回締切：2027年2月10日 第3回締切：2027年3月10日",
            QDate(2027, 3, 10), QDate(2027, 2, 11));
        row("all closed: the last", "応募締切：2026年12月25日", QDate(2026, 12, 25));
        row("no deadline word", "当選発表：2027年3月1日 プレゼント 10名様", QDate());
        row("a deadline word without a date", "締切間近！お早めにご応募ください", QDate());
        row("an impossible day", "応募締切：2027年2月30日", QDate());
    }
    void pages() {
        QFETCH(QString, text);
        QFETCH(QDate, today);
        QFETCH(QDate, deadline);
        QCOMPARE(Deadline::Find(text, today), deadline);
    }
};

QTEST_APPLESS_MAIN(DeadlineTest)
#include "test_deadline.moc"
