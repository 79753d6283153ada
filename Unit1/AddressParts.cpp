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

// Where the building starts in the rest after the municipality, or -1. After
// the first space that follows a digit; else after the 番地 (digits joined by
// 丁目, 番地, 番, 号, の or a dash) when a name, not more address, follows it.
qsizetype buildingStart(const QString& rest) {
    // Full-width digits and the ideographic space count as digits and space.
    constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression spaced(QStringLiteral(R"(\d[^\s]*\s+(?=\S))"), unicode);
    if (const QRegularExpressionMatch m = spaced.match(rest); m.hasMatch()) return m.capturedEnd();
    static const QRegularExpression number(
        QStringLiteral(R"(\d+(?:(?:丁目|番地|番|号|の|[-‐‑‒–—―−ー－])\d+)*(?:丁目|番地|番|号)?)"),
        unicode);
    static const QRegularExpression addressWord(
        QStringLiteral("^(?:条|線|丁|番|号|地割|区|町|通|東|西|南|北|の|[-‐‑‒–—―−ー－])"));
    for (auto it = number.globalMatch(rest); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString after = rest.mid(m.capturedEnd());
        if (!after.isEmpty() && !addressWord.match(after).hasMatch()) return m.capturedEnd();
    }
    return -1;
}

} // namespace

Parts Split(const QString& address, const QList<PostalCodes::Place>& known) {
    Parts p;
    QString rest = address.trimmed();
    p.prefecture = startingWith(rest, Prefectures);
    rest = rest.mid(p.prefecture.size());
    for (const PostalCodes::Place& place : known)
        if ((p.prefecture.isEmpty() || p.prefecture == place.prefecture) &&
            place.municipality.size() > p.municipality.size() &&
            rest.startsWith(place.municipality))
            p.municipality = place.municipality;
    if (p.municipality.isEmpty() && !p.prefecture.isEmpty())
        p.municipality = municipalityByRules(rest);
    // Without a municipality the text is not known to be an address.
    if (p.municipality.isEmpty()) return p;
    rest = rest.mid(p.municipality.size()).trimmed();
    const qsizetype building = buildingStart(rest);
    p.town = building < 0 ? rest : rest.left(building).trimmed();
    p.building = building < 0 ? QString() : rest.mid(building).trimmed();
    return p;
}

} // namespace AddressParts
