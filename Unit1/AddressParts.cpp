#include "Unit1/AddressParts.h"

#include <QRegularExpression>

namespace AddressParts {
namespace {

// The 47 prefectures (JIS X 0401).
constexpr const char16_t* Prefectures[] = {
    u"北海道", u"青森県", u"岩手県", u"宮城県", u"秋田県", u"山形県",   u"福島県", u"茨城県",
    u"栃木県", u"群馬県", u"埼玉県", u"千葉県", u"東京都", u"神奈川県", u"新潟県", u"富山県",
    u"石川県", u"福井県", u"山梨県", u"長野県", u"岐阜県", u"静岡県",   u"愛知県", u"三重県",
    u"滋賀県", u"京都府", u"大阪府", u"兵庫県", u"奈良県", u"和歌山県", u"鳥取県", u"島根県",
    u"岡山県", u"広島県", u"山口県", u"徳島県", u"香川県", u"愛媛県",   u"高知県", u"福岡県",
    u"佐賀県", u"長崎県", u"熊本県", u"大分県", u"宮崎県", u"鹿児島県", u"沖縄県",
};

// The designated cities (地方自治法 第252条の19), whose wards belong to the
// municipality as Japan Post writes it.
constexpr const char16_t* DesignatedCities[] = {
    u"札幌市", u"仙台市", u"さいたま市", u"千葉市",   u"横浜市", u"川崎市", u"相模原市",
    u"新潟市", u"静岡市", u"浜松市",     u"名古屋市", u"京都市", u"大阪市", u"堺市",
    u"神戸市", u"岡山市", u"広島市",     u"北九州市", u"福岡市", u"熊本市",
};

QString startingWith(const QString& text, const auto& names) {
    for (const char16_t* name : names) {
        const QString n = QString::fromUtf16(name);
        if (text.startsWith(n)) return n;
    }
    return {};
}

// The municipality at the start of `rest` by the naming rules: a designated
// city and its ward; a county and its town or village; else up to the first
// 市, 区, 町 or 村 after the name's first character (市川市, 町田市), with a 市
// that directly follows (四日市市, 大町市). The few names these rules misread
// are listed: checked against every municipality of Japan Post's table.
QString municipalityByRules(const QString& rest) {
    if (const QString city = startingWith(rest, DesignatedCities); !city.isEmpty()) {
        static const QRegularExpression ward(QStringLiteral("^.+?区"));
        const QRegularExpressionMatch m = ward.match(rest.mid(city.size()));
        return city + (m.hasMatch() ? m.captured() : QString());
    }
    static const QRegularExpression county(QStringLiteral(
        "^(?:[^市]+?|余市|高市)郡(?:[^市]+?|余市|上市|下市|市貝|市川|市川三郷)[町村]町?"));
    static const QRegularExpression named(QStringLiteral("^(?:東村山市|武蔵村山市)"));
    static const QRegularExpression plain(QStringLiteral("^.+?[市区町村]市?"));
    for (const QRegularExpression* re : {&county, &named, &plain})
        if (const QRegularExpressionMatch m = re->match(rest); m.hasMatch()) return m.captured();
    return {};
}

// The length of the start of `text` that spells `name`, blanks of either
// width allowed between its characters (名古屋市 中村区); 0 when it does not.
qsizetype spelledAt(const QString& text, const QString& name) {
    qsizetype i = 0;
    for (qsizetype k = 0; k < name.size(); ++k) {
        if (k > 0)
            while (i < text.size() && text[i].isSpace())
                ++i;
        if (i >= text.size() || text[i] != name[k]) return 0;
        ++i;
    }
    return i;
}

#define KANJI_DIGITS "[〇一二三四五六七八九十百千]"
#define DASHES "[-‐‑‒–—―−ー－]"

// Where the building starts in the rest after the municipality, or -1; the
// town part ends at `townEnd`. The 番地 is digits, or kanji numerals before
// 丁目, 番 or 号, joined by 丁目, 番地, 番, 号, の or a dash; the building is
// what follows it, after blanks or not, unless more address follows: another
// number, a unit (条, 線, 地割, …) or a direction or 町 or 通 that leads to a
// number (北1西2, 一番町23, 4条通8丁目).
qsizetype buildingStart(const QString& rest, qsizetype& townEnd) {
    // Full-width digits and the ideographic space count as digits and space.
    constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression number(
        QStringLiteral(R"((?:\d+|)" KANJI_DIGITS R"(+(?=丁目|番|号)))"
                       R"((?:(?:丁目|番地|番|号|の|)" DASHES R"()(?:\d+|)" KANJI_DIGITS
                       R"(+(?=丁目|番|号)))*(?:丁目|番地|番|号)?)"),
        unicode);
    static const QRegularExpression moreAddress(
        QStringLiteral(R"(^(?:\d|)" KANJI_DIGITS
                       R"(+(?:丁目|番|号)|条|線|丁|番|号|地割|区|の|)" DASHES
                       R"(|[東西南北町通]+(?:\d|)" KANJI_DIGITS R"()))"),
        unicode);
    for (auto it = number.globalMatch(rest); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qsizetype start = m.capturedEnd();
        while (start < rest.size() && rest[start].isSpace())
            ++start;
        if (start >= rest.size()) return -1;
        // After a blank, a number goes on with the address only where the
        // last one asks for more (1丁目 2-3); else it is the room (4-2-8 3F).
        const bool spaced = start > m.capturedEnd();
        const bool open = m.captured().endsWith(u"丁目") || m.captured().endsWith(u'番');
        if (spaced && !open && rest[start].isDigit()) {
            townEnd = m.capturedEnd();
            return start;
        }
        if (moreAddress.match(QStringView(rest).mid(start)).hasMatch()) continue;
        townEnd = m.capturedEnd();
        return start;
    }
    return -1;
}

#undef KANJI_DIGITS
#undef DASHES

} // namespace

Parts Split(const QString& address, const QList<PostalCodes::Place>& known,
            const PostalCodes::Directory* names) {
    Parts p;
    const QString text = address.trimmed();
    p.prefecture = startingWith(text, Prefectures);
    const QString rest = text.mid(p.prefecture.size()).trimmed();
    qsizetype used = 0;
    const auto take = [&](const QString& name) {
        if (name.size() <= p.municipality.size()) return;
        if (const qsizetype n = spelledAt(rest, name)) {
            p.municipality = name;
            used = n;
        }
    };
    for (const PostalCodes::Place& place : known)
        if (p.prefecture.isEmpty() || p.prefecture == place.prefecture) take(place.municipality);
    // Every municipality's name ends in one of these: other texts (a phone
    // number, a name) need no look-up, and the table is not read for them.
    const bool named = std::any_of(rest.begin(), rest.end(), [](QChar c) {
        return c == u'市' || c == u'区' || c == u'町' || c == u'村';
    });
    if (p.municipality.isEmpty() && names && named)
        for (const QString& name : names->Municipalities(p.prefecture))
            take(name);
    if (p.municipality.isEmpty() && !p.prefecture.isEmpty()) {
        const QString byRules = municipalityByRules(rest);
        used = byRules.size();
        for (QChar c : byRules)
            if (!c.isSpace()) p.municipality += c;
    }
    // Without a municipality the text is not known to be an address.
    if (p.municipality.isEmpty()) return p;
    if (!p.prefecture.isEmpty()) p.afterPrefecture = rest;
    const QString town = rest.mid(used).trimmed();
    qsizetype townEnd = 0;
    const qsizetype building = buildingStart(town, townEnd);
    p.town = building < 0 ? town : town.left(townEnd).trimmed();
    p.building = building < 0 ? QString() : town.mid(building).trimmed();
    return p;
}

} // namespace AddressParts
