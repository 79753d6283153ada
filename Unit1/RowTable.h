#pragma once
// The fourteen personal-data rows differ only in their data: this table.

struct RowSpec {
    const char* id;          // last part of the label button's name
    const char* caption;     // label button's caption (UTF-8)
    const char* section;     // settings section
    const char* key;         // settings list name
    const char* copyItem;    // copy item of the pop-up menu
    const char* copyCaption; // its caption
};

inline constexpr int RowCount = 14;

inline constexpr RowSpec Rows[RowCount] = {
    {"NKanji", "名　前", "Name", "JPName", "N1", "名前(&K)"},
    {"NKana", "ナマエ", "Name", "KNName", "N2", "ナマエ(&T)"},
    {"NHira", "なまえ", "Name", "HRName", "N3", "なまえ(&H)"},
    {"Zip", "郵便番号", "Address", "Post", "N4", "郵便番号(&Z)"},
    {"Adress", "住　所", "Address", "Address", "N5", "住所(&A)"},
    {"City", "市区町村", "Address", "Local", "N6", "市区町村(&C)"},
    {"Phone", "電話番号", "Phone", "Phone", "N7", "電話番号(&P)"},
    {"Sex", "性　別", "Sex", "Sex", "N8", "性別(&S)"},
    {"Years", "年　齢", "Years", "Years", "N9", "年齢(&Y)"},
    {"Job", "職　業", "Job", "JobName", "N10", "職業(&J)"},
    {"JobAd", "勤務先", "Job", "JobAdd", "N11", "勤務先(&W)"},
    {"EMail", "E-Mail", "E-mail", "E-mail", "EMail1", "E-Mail(&E)"},
    {"HP", "ＨＰ(URL)", "URL", "URL", "HP1", "ＨＰ(&U)"},
    {"Etc", "その他", "Etc", "Etc", "N12", "その他(&O)"},
};

// The rows by name, in the table's order.
enum class RowId : int {
    Name,
    Kana,
    Hira,
    Zip,
    Address,
    City,
    Phone,
    Sex,
    Years,
    Job,
    Workplace,
    EMail,
    Url,
    Etc,
};
// A row's place in the table, and in every list of rows.
constexpr int RowIndex(RowId row) {
    return int(row);
}

// The names and the table agree, or nothing compiles.
namespace RowTableCheck {
constexpr bool sameId(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
constexpr bool named(RowId row, const char* id) {
    return sameId(Rows[RowIndex(row)].id, id);
}
} // namespace RowTableCheck
static_assert(RowIndex(RowId::Etc) + 1 == RowCount);
static_assert(
    RowTableCheck::named(RowId::Name, "NKanji") && RowTableCheck::named(RowId::Kana, "NKana") &&
        RowTableCheck::named(RowId::Hira, "NHira") && RowTableCheck::named(RowId::Zip, "Zip") &&
        RowTableCheck::named(RowId::Address, "Adress") &&
        RowTableCheck::named(RowId::City, "City") && RowTableCheck::named(RowId::Phone, "Phone") &&
        RowTableCheck::named(RowId::Sex, "Sex") && RowTableCheck::named(RowId::Years, "Years") &&
        RowTableCheck::named(RowId::Job, "Job") &&
        RowTableCheck::named(RowId::Workplace, "JobAd") &&
        RowTableCheck::named(RowId::EMail, "EMail") && RowTableCheck::named(RowId::Url, "HP") &&
        RowTableCheck::named(RowId::Etc, "Etc"),
    "RowId follows the row table");

// The drop-downs are placed, and take the focus, in this row order.
inline constexpr int ComboPlacement[RowCount] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 2};
