/*
 * Works out what to put into each field of a web form for one person. FieldsFromJson turns the
 * page's description into fields, and Plan has Classify decide what each field wants, first from
 * the field alone (read) and then from its neighbours. For each want textFor makes the text from
 * the person's rows, and for selects and radios optionFor finds the option that means it.
 * ReplyToJson gives back the values with a note for the user. Fields, readings, wants and fills
 * are parallel lists joined by index alone, so no step may drop or reorder an entry.
 */
#include "Unit1/FormFields.h"

#include "Unit1/AddressParts.h"
#include "Unit1/CopyFormats.h"
#include "Unit1/NameDictionary.h"

#include <QHash>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace FormFields {

namespace {

using CopyFormats::Format;

// Labels and attributes compared as a user reads them: full-width Latin and
// half-width kana folded (NFKC), letter case ignored.
QString folded(const QString& s) {
    // ﾌﾘｶﾞﾅ becomes フリガナ and ＦＡＸ becomes fax, so patterns for a folded text are written in
    // full-width kana and half-width Latin. The full-width tilde becomes ~ but the wave dash 〜
    // stays, which is why some patterns name both.
    return s.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

// With Unicode properties on, \W does not match kanji or kana. Without them 生 and 年 would count as
// non-word characters, and ^\W*月\W*$, which fits a label of just 月, would also match 生年月日.
QRegularExpression re(const char* pattern) {
    return QRegularExpression(QString::fromUtf8(pattern),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::UseUnicodePropertiesOption);
}

bool has(const QString& text, const QRegularExpression& pattern) {
    return pattern.match(text).hasMatch();
}

// The patterns are literals: each is compiled once, at its first use.
bool has(const QString& text, const char* pattern) {
    // The key is the pointer, not the text behind it. Pass only string literals, which live as
    // long as the program: a buffer reused for another pattern would find the one compiled before.
    static QHash<const char*, QRegularExpression> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end()) it = compiled.insert(pattern, re(pattern));
    return it->match(text).hasMatch();
}

// An attribute's words: name="lastNameKana" and "last_name_kana" both give
// last, name, kana; digits stand apart (zip1 → zip, 1).
QStringList words(const QString& attribute) {
    QStringList out;
    QString word;
    auto flush = [&] {
        if (!word.isEmpty()) out << word.toLower();
        word.clear();
    };
    for (qsizetype i = 0; i < attribute.size(); ++i) {
        const QChar c = attribute[i];
        // Anything but an ASCII letter or digit ends the word, so name[0] gives name, 0 and a
        // kanji works as a separator.
        if (!c.isLetterOrNumber() || c.unicode() > 0x7F) {
            flush();
            continue;
        }
        // A new word starts where a capital follows a small letter or where letters and digits
        // meet. Capitals in a row stay with what follows them: siteURL gives site, url, but
        // URLField the one word urlfield.
        const bool boundary = !word.isEmpty() && ((c.isUpper() && word.back().isLower()) ||
                                                  (c.isDigit() != word.back().isDigit()));
        if (boundary) flush();
        word += c;
    }
    flush();
    return out;
}

// Whole words only, so sei does not match seibetsu. The wanted words must be in lower case, as
// that is how words gives them.
bool anyWord(const QStringList& ws, std::initializer_list<const char*> wanted) {
    for (const QString& w : ws)
        for (const char* x : wanted)
            if (w == QLatin1String(x)) return true;
    return false;
}

// What one field says of itself, before its neighbours are counted.
struct Reading {
    Want want;
    // Set when the field is the family or the given half of a name. Classify then lets 姓 and 名
    // share a run although their labels differ.
    bool familyOrGiven = false;
};

// Any of these in a label or placeholder leaves the field untouched. read asks this before it
// looks for a kind; otherwise カード名義 would pass for a name by its 名 and メールマガジン for an email
// address by its メール.
const QRegularExpression& leaveLabel() {
    static const auto r =
        re("パスワード|暗証|カード|クレジット|セキュリティ|有効期限|名義|fax|ファックス|ファクス|"
           "秘密の質問|質問の答え|合言葉|同意|承諾|規約|メルマガ|メールマガジン|配信|購読|"
           "お問い?合わせ|問合せ|内容|ご意見|ご要望|ご感想|感想|コメント|メッセージ|備考|"
           "ユーザー?名|ログイン|ニックネーム|ペンネーム|会員番号|認証|captcha|画像の文字");
    return r;
}

// The parts of an address that a label names, as a run.
unsigned addressMask(const QString& label) {
    // The parts are bits that rise from prefecture to building, 1, 2, 4 and 8 as textFor reads
    // them. 0 means that the label names no part.
    unsigned mask = 0;
    if (has(label, "都道府県")) mask |= Prefecture;
    if (has(label, "市区町村|市町村|区市町村|市区郡|郡市区")) mask |= Municipality;
    if (has(label, "番地|町域|町名|丁目|町村名以下|字")) mask |= Town;
    if (has(label, "建物|マンション|ビル|アパート|部屋番号|号室|棟")) mask |= Building;
    if (mask && has(label, "以降|以下|より(後|下)|から")) {
        // mask & -mask keeps the lowest bit. 市区町村以降 names only the municipality, 2; clearing the
        // bits below it from the whole, 15 & ~1, leaves 14: municipality, town and building.
        unsigned top = mask & -mask; // the first part named, and all after it
        mask = WholeAddress & ~(top - 1);
    }
    if (!mask) return 0;
    // A run from the first part named to the last.
    const unsigned low = mask & -mask;
    // Fills the gaps between named parts. A label with 都道府県 and 番地 gives 1 | 4 = 5; low is 1, high
    // stops at 4, and (8 - 1) & ~0 = 7 takes in the municipality between them.
    unsigned high = 1;
    while (high * 2 <= mask)
        high *= 2;
    return (high * 2 - 1) & ~(low - 1);
}

// Kana fields: the script the label asks for wins over the field's name.
std::optional<Kind> kanaKind(const QString& label, const QStringList& ws) {
    // A named script is tested before words that merely mean a reading: フリガナ(ひらがな) gives hiragana
    // and ふりがな(カタカナ) katakana. Attribute words that speak only of a reading, such as yomi, count
    // as katakana. Callers pass an empty label or an empty word list to ask by the other alone.
    if (has(label, "カタカナ|カナ")) return Kind::Katakana;
    if (has(label, "ひらがな|(^|[^り])かな")) return Kind::Hiragana;
    if (has(label, "フリガナ|セイ|メイ")) return Kind::Katakana;
    if (has(label, "ふりがな|よみがな|よみ|読み|せい|めい")) return Kind::Hiragana;
    if (anyWord(ws, {"hira", "hiragana"})) return Kind::Hiragana;
    if (anyWord(ws, {"kana", "furigana", "katakana", "kn", "yomi", "ruby", "phonetic", "reading"}))
        return Kind::Katakana;
    return std::nullopt;
}

// 姓 or 名 of a name, by the label or the attribute's words.
int namePart(const QString& label, const QStringList& ws) {
    // The result is 1 for the family name, 2 for the given name and 0 for a whole name or no sign
    // of either. 姓名 goes first because it holds the 姓 of the next test, and the test for 名 skips
    // the one in 名前, which says nothing of a half.
    if (has(label, "姓名|氏名")) return 0;
    if (has(label, "姓|苗字|名字|セイ|せい")) return 1;
    if (has(label, "(^|[^氏姓おご])名(?!前|字)|メイ|めい")) return 2;
    if (anyWord(ws, {"sei", "last", "lastname", "family", "familyname", "surname", "lname", "myoji",
                     "myouji"}))
        return 1;
    if (anyWord(ws, {"mei", "first", "firstname", "given", "givenname", "fname"})) return 2;
    return 0;
}

// A date field's part by its label, its words or its options' range.
int datePart(const Field& f, const QString& label, const QStringList& ws) {
    // The result is 1 for the year, 2 for the month, 3 for the day and 0 for unknown; textFor and
    // optionFor rely on the same numbers.
    if (has(label, "^\\W*年\\W*$|年を|^(西暦|和暦)")) return 1;
    if (has(label, "^\\W*月\\W*$")) return 2;
    if (has(label, "^\\W*日\\W*$")) return 3;
    if (anyWord(ws, {"year", "yyyy", "yy", "y", "nen"})) return 1;
    if (anyWord(ws, {"month", "mm", "m", "tsuki"})) return 2;
    if (anyWord(ws, {"day", "dd", "d", "hi"})) return 3;
    // Without words the length of the list tells: 28 to 32 options are days, where 32 is 31 days
    // and a blank first entry, 12 or 13 are months by the same reckoning, and longer lists are
    // years. Other counts decide nothing.
    if (f.options.size() >= 28 && f.options.size() <= 32) return 3;
    if (f.options.size() >= 12 && f.options.size() <= 13) return 2;
    if (f.options.size() > 32) return 1;
    return 0;
}

// Judges one field by itself. Kind::Leave is final, while a field that ends as Kind::None may
// still take the kind of the box before it in Classify.
Reading read(const Field& f) {
    Reading r;
    const QString type = f.type.toLower();
    const QString tag = f.tag.toLower();
    auto leave = [&] {
        r.want.kind = Kind::Leave;
        return r;
    };
    // Asked before anything else, so that nothing is written over a field marked as edited.
    if (!f.usable || f.edited) return leave();
    static const QStringList untouched = {"password", "hidden", "file",  "submit",
                                          "button",   "reset",  "image", "checkbox",
                                          "color",    "range",  "search"};
    if (untouched.contains(type)) return leave();

    const QString label = folded(f.label);
    const QString hint = folded(f.placeholder);
    const QStringList ws = words(f.name) + words(f.id) + words(f.className);
    const QString autocomplete = f.autocomplete.toLower();

    if (autocomplete.startsWith(u"cc-") || autocomplete.contains(u"password") ||
        autocomplete == u"one-time-code")
        return leave();
    if (has(label, leaveLabel()) || has(hint, leaveLabel())) return leave();
    // The words come from name, id and class together, so one of these in any of the three is
    // enough.
    if (anyWord(ws, {"password",   "passwd",   "pass",     "pwd",       "card",      "cc",
                     "cvc",        "cvv",      "ccv",      "captcha",   "fax",       "secret",
                     "question",   "answer",   "agree",    "agreement", "consent",   "terms",
                     "newsletter", "magazine", "mailmag",  "merumaga",  "subscribe", "optin",
                     "otp",        "inquiry",  "message",  "comment",   "body",      "content",
                     "contents",   "note",     "notes",    "remarks",   "biko",      "login",
                     "user",       "username", "nickname", "coupon"}))
        return leave();
    // A question of consent or mailings may show only in the option's text, so the first option is
    // tested too.
    if (type == u"radio" && !f.options.isEmpty() &&
        has(folded(f.options[0].text), "同意|承諾|希望|受け取|購読|配信"))
        return leave();

    Want& w = r.want;
    auto is = [&](Kind k) {
        w.kind = k;
        return true;
    };
    // The label decides first; the placeholder next; the attributes last.
    auto byText = [&](const QString& t) -> bool {
        if (t.isEmpty()) return false;
        // The order of the tests decides where a label fits several. "Email address" must meet
        // mail before address, 会社名 must meet 会社 and 建物名 its 建物 before the lone 名 of the last test,
        // and 氏名(カナ) must be tried as kana before it is taken as a name.
        if (has(t, "メール|e-?mail|mail")) {
            w.confirm = has(t, "確認|再入力|もう一度|再度|confirm|again");
            return is(Kind::Email);
        }
        if (has(t, "郵便|〒|postal|zip|post ?code")) return is(Kind::Postal);
        if (has(t, "電話|携帯|連絡先|tel|phone")) return is(Kind::Phone);
        if (has(t, "生年月日|誕生日|birth")) return is(Kind::Birth);
        // Anchored, since a bare age would also be found inside page.
        if (has(t, "年齢|^\\W*age\\W*$")) return is(Kind::Age);
        if (has(t, "性別|gender|^\\W*sex\\W*$")) return is(Kind::Sex);
        if (has(t, "職業|occupation|^\\W*job\\W*$")) return is(Kind::Job);
        if (has(t, "勤務先|勤め先|会社|企業|団体|法人|学校名|所属|company|organi[sz]ation"))
            return is(Kind::Workplace);
        if (has(t, "ホームページ|ウェブサイト|url|website|homepage|ブログ")) return is(Kind::Url);
        // A mask of 0 stands for an address field that does not say which part it takes; Classify
        // gives it one from what the other fields leave.
        if (const unsigned mask = addressMask(t); mask || has(t, "住所|所在地|address")) {
            w.address = mask;
            return is(Kind::Address);
        }
        if (auto kana = kanaKind(t, {})) return is(*kana);
        if (has(t, "名前|氏名|姓|名|^\\W*name\\W*$")) return is(Kind::Name);
        return false;
    };
    // Here a word has to match as a whole, where byText also finds it inside others. lastNameKana
    // gives last, name, kana: kana is tested before name, so the kind is katakana, and namePart
    // later reads last as the family half.
    auto byWords = [&]() -> bool {
        if (anyWord(ws, {"email", "mail", "mailaddress", "emailaddress"})) {
            w.confirm = anyWord(
                ws, {"confirm", "conf", "again", "re", "retype", "check", "kakunin", "verify"});
            return is(Kind::Email);
        }
        if (anyWord(ws, {"zip", "zipcode", "postal", "postcode", "postalcode", "post", "yubin",
                         "yuubin", "zip1", "zip2"}))
            return is(Kind::Postal);
        if (anyWord(ws, {"tel", "phone", "telephone", "mobile", "keitai", "denwa", "phonenumber"}))
            return is(Kind::Phone);
        if (anyWord(ws, {"birth", "birthday", "bday", "birthdate", "dob", "tanjobi"}))
            return is(Kind::Birth);
        if (anyWord(ws, {"age", "nenrei"})) return is(Kind::Age);
        if (anyWord(ws, {"sex", "gender", "seibetsu"})) return is(Kind::Sex);
        if (anyWord(ws, {"job", "occupation", "shokugyo", "shokugyou"})) return is(Kind::Job);
        if (anyWord(ws, {"company", "organization", "organisation", "org", "corp", "kaisha",
                         "kinmusaki"}))
            return is(Kind::Workplace);
        if (anyWord(ws, {"url", "website", "homepage", "hp", "web", "site"})) return is(Kind::Url);
        unsigned mask = 0;
        if (anyWord(ws, {"pref", "prefecture", "state", "region", "todofuken", "ken", "province"}))
            mask |= Prefecture;
        if (anyWord(ws, {"city", "locality", "municipality", "shikuchoson", "shiku"}))
            mask |= Municipality;
        if (anyWord(ws, {"street", "town", "banchi", "chome", "block"})) mask |= Town;
        if (anyWord(ws, {"building", "bldg", "apartment", "apt", "tatemono", "room", "mansion",
                         "extended"}))
            mask |= Building;
        if (mask || anyWord(ws, {"address", "addr", "adr", "jusho", "juusho", "jyusho", "juusyo",
                                 "jusyo"})) {
            w.address = mask;
            return is(Kind::Address);
        }
        if (auto kana = kanaKind({}, ws)) return is(*kana);
        if (anyWord(ws, {"name", "namae", "shimei", "fullname", "yourname", "sei", "mei",
                         "lastname", "firstname", "surname", "lname", "fname", "family", "given"}))
            return is(Kind::Name);
        return false;
    };
    // The HTML's own words for the field, and the microformat classes that
    // the postal-code scripts read.
    auto byAutocomplete = [&]() -> bool {
        // The spaces around the class list let a class be found as a whole, at either end too, and
        // not as part of a longer name.
        const QString c = QStringLiteral(" %1 ").arg(f.className.toLower());
        if (c.contains(u" p-postal-code ")) return is(Kind::Postal);
        for (auto [cls, mask] : {std::pair{" p-region ", Prefecture},
                                 {" p-locality ", Municipality},
                                 {" p-street-address ", Town},
                                 {" p-extended-address ", Building}})
            if (c.contains(QLatin1String(cls))) {
                w.address = unsigned(mask);
                // The loop stops at the first class it finds, so a box that holds street and
                // extended address together gets its second part here.
                if (c.contains(u" p-street-address ") && c.contains(u" p-extended-address "))
                    w.address = Town | Building;
                return is(Kind::Address);
            }
        const QStringList tokens = autocomplete.split(u' ', Qt::SkipEmptyParts);
        // The field's own name comes last in the attribute: "shipping postal-code" gives
        // postal-code. on and off say nothing of the content and pass the field on to its label.
        const QString token = tokens.isEmpty() ? QString() : tokens.back();
        if (token.isEmpty() || token == u"on" || token == u"off") return false;
        if (token == u"name") return is(Kind::Name);
        // The comma expressions set the part first and then return the true that the lambda gives.
        if (token == u"family-name") return w.part = 1, w.parts = 2, is(Kind::Name);
        if (token == u"given-name") return w.part = 2, w.parts = 2, is(Kind::Name);
        if (token == u"postal-code") return is(Kind::Postal);
        if (token == u"address-level1") return w.address = Prefecture, is(Kind::Address);
        if (token == u"address-level2") return w.address = Municipality, is(Kind::Address);
        // No part is set, so the box counts as open and Classify gives it what is left.
        if (token == u"street-address" || token == u"address-line1") return is(Kind::Address);
        if (token == u"address-line2" || token == u"address-line3")
            return w.address = Building, is(Kind::Address);
        if (token == u"tel" || token == u"tel-national") return is(Kind::Phone);
        if (token == u"email") return is(Kind::Email);
        if (token == u"sex") return is(Kind::Sex);
        if (token == u"bday") return is(Kind::Birth);
        if (token == u"bday-year") return w.part = 1, w.parts = 3, is(Kind::Birth);
        if (token == u"bday-month") return w.part = 2, w.parts = 3, is(Kind::Birth);
        if (token == u"bday-day") return w.part = 3, w.parts = 3, is(Kind::Birth);
        if (token == u"organization") return is(Kind::Workplace);
        if (token == u"url") return is(Kind::Url);
        return false;
    };
    // Each reader sets the want only when it returns true, so the first one that knows the field
    // wins and the rest are not asked. If none does, the neighbours may still decide in Classify.
    if (!byAutocomplete() && !byText(label) && !byText(hint) && !byWords()) return r;

    // A name's reading: the kana in the label or the words turn a name
    // field into its katakana or hiragana.
    if (w.kind == Kind::Name)
        if (auto kana = kanaKind(label, ws)) w.kind = *kana;
    // An address's reading is no row of ours.
    if (w.kind == Kind::Address && kanaKind(label, {})) w.kind = Kind::Leave;
    if (w.kind == Kind::Name || w.kind == Kind::Katakana || w.kind == Kind::Hiragana) {
        // A part that autocomplete gave stands; label and words are asked only where there is
        // none.
        if (w.part == 0)
            if (const int part = namePart(label, ws)) w.part = part, w.parts = 2;
        r.familyOrGiven = w.part != 0;
    }
    if (w.kind == Kind::Birth && w.part == 0)
        if (const int part = datePart(f, label, ws)) w.part = part, w.parts = 3;
    // A textarea is taken for free text unless it asks for an address.
    if (tag == u"textarea" && w.kind != Kind::Address) w.kind = Kind::Leave;
    return r;
}

// A label with a word in it: "-" or "〒" between boxes names nothing.
bool labelled(const Field& f) {
    for (const QChar c : f.label)
        if (c.isLetter()) return true;
    return false;
}

// Boxes next to each other are one value in parts when the page says so:
// the same label, no label of their own after the first, numbered names,
// or boxes too short for the whole value.
bool splitBoxes(const QList<Field>& fields, const QList<int>& run, int shortest) {
    // The run must not be empty. All four signs start as true and are struck out by the first box
    // that speaks against them; one that survives is enough to call the boxes parts of one value.
    bool sameLabel = true, numbered = true, small = true, unlabelled = true;
    for (qsizetype i = 0; i < run.size(); ++i) {
        const Field& f = fields[run[i]];
        if (folded(f.label) != folded(fields[run[0]].label)) sameLabel = false;
        if (i > 0 && labelled(f)) unlabelled = false;
        // shortest is the length of the whole value in its shortest form, 7 for a postal code and
        // 10 for a phone number. One box that could hold that much, or that has no limit (below
        // 0), rules this sign out.
        if (f.maxLength < 0 || f.maxLength >= shortest) small = false;
    }
    QList<int> digits;
    for (int i : run) {
        // The number that the name, or without one the id, ends in: tel1, tel2, tel3 give 1, 2, 3.
        // A name that ends in no number gives -1.
        const QStringList ws = words(fields[i].name.isEmpty() ? fields[i].id : fields[i].name);
        digits << (ws.isEmpty() || !ws.back().front().isDigit() ? -1 : ws.back().toInt());
    }
    for (qsizetype i = 1; i < digits.size(); ++i)
        if (digits[i] != digits[i - 1] + 1) numbered = false;
    // -1 followed by 0 also rises by one, so tel, tel0 would pass the loop above; a first box
    // without a number is ruled out here.
    if (digits.front() < 0) numbered = false;
    return sameLabel || numbered || small || unlabelled;
}

} // namespace

QList<Want> Classify(const QList<Field>& fields) {
    QList<Reading> readings;
    for (const Field& f : fields)
        readings << read(f);

    // A box without a label or a word of its own, right after a split
    // value's first box, is its next part: 生年月日 [年] [月] [日].
    for (qsizetype i = 1; i < fields.size(); ++i) {
        // The loop goes in page order and looks at readings it has already changed, so a kind
        // passes along a chain: the year box gives it to the month box, and that one to the day
        // box.
        Want& w = readings[i].want;
        const Want& before = readings[i - 1].want;
        if (w.kind != Kind::None || !fields[i].label.trimmed().isEmpty() ||
            fields[i].tag.toLower() != fields[i - 1].tag.toLower())
            continue;
        if (before.kind == Kind::Birth || before.kind == Kind::Postal ||
            before.kind == Kind::Phone) {
            w.kind = before.kind;
            // The options or the name may tell the part, such as 12 options for a month. Otherwise
            // the run of three further down still numbers it.
            if (w.kind == Kind::Birth)
                if (const int part = datePart(fields[i], QString(), words(fields[i].name)))
                    w.part = part, w.parts = 3;
        }
    }

    // Runs of boxes of the same kind, in order; fields we leave alone or do
    // not know do not break a run (a hidden input between 〒 boxes).
    QList<QList<int>> runs;
    Kind last = Kind::None;
    for (int i = 0; i < int(fields.size()); ++i) {
        const Want& w = readings[i].want;
        if (w.kind == Kind::None || w.kind == Kind::Leave) continue;
        // A radio stands for an option, not for a piece of a value, so each gets a run to itself.
        const bool radio = fields[i].type.toLower() == u"radio";
        // A box with a label of its own, other than the run's, starts anew:
        // 携帯電話番号 after the three boxes of 電話番号.
        const bool ownLabel =
            !runs.isEmpty() && labelled(fields[i]) &&
            folded(fields[i].label) != folded(fields[runs.back().front()].label) &&
            !readings[i].familyOrGiven;
        // Skipped fields do not touch last, so the kind before them still counts here and the run
        // goes on past them.
        if (w.kind != last || runs.isEmpty() || radio || ownLabel) runs.append(QList<int>{});
        runs.back() << i;
        last = w.kind;
    }

    // Collected over the whole form, not per run: a prefecture select elsewhere keeps the
    // prefecture out of a box that says only 住所.
    unsigned covered = 0;
    for (const Reading& r : readings)
        if (r.want.kind == Kind::Address) covered |= r.want.address;

    for (const QList<int>& run : runs) {
        const Kind kind = readings[run[0]].want.kind;
        const int n = int(run.size());
        // Numbers the boxes 1 to n in page order. A single box, or more boxes than most, stay as
        // they are, and a box without a part gets the whole value from textFor.
        auto numberParts = [&](int most) {
            if (n < 2 || n > most) return;
            for (int k = 0; k < n; ++k)
                readings[run[k]].want.part = k + 1, readings[run[k]].want.parts = n;
        };
        switch (kind) {
        case Kind::Name:
        case Kind::Katakana:
        case Kind::Hiragana: {
            // Only a pair is taken as family and given name. If neither box says which it is, the
            // family name comes first; if one does, the other is 3 minus it, so 1 faces 2. A name
            // has no fixed length, so with 1000 any maxlength below that counts as short.
            if (n != 2) break;
            Want& a = readings[run[0]].want;
            Want& b = readings[run[1]].want;
            if (a.part == 0 && b.part == 0 && splitBoxes(fields, run, 1000))
                numberParts(2);
            else if (a.part == 0 && b.part)
                a.part = 3 - b.part, a.parts = 2;
            else if (b.part == 0 && a.part)
                b.part = 3 - a.part, b.parts = 2;
            break;
        }
        case Kind::Postal:
            if (splitBoxes(fields, run, 7)) numberParts(2);
            break;
        case Kind::Phone:
            if (splitBoxes(fields, run, 10)) numberParts(3);
            break;
        case Kind::Email:
            // The first box asks for the address and those after it for the same again. textFor
            // gives them the same text, confirm or not.
            for (int k = 1; k < n; ++k)
                readings[run[k]].want.confirm = true;
            break;
        case Kind::Birth: {
            bool known = true;
            for (int i : run)
                known &= readings[i].want.part != 0;
            // Three boxes of which at least one cannot tell its part are taken as year, month and
            // day in that order, over any part found before.
            if (!known && n == 3) numberParts(3);
            break;
        }
        case Kind::Address: {
            // Boxes that say only 住所 take what the other boxes leave.
            QList<int> open;
            for (int i : run)
                if (readings[i].want.address == 0) open << i;
            if (open.isEmpty()) break;
            // Filled from prefecture to building; the sharing out below relies on that order.
            QList<unsigned> left;
            for (unsigned bit :
                 {unsigned(Prefecture), unsigned(Municipality), unsigned(Town), unsigned(Building)})
                if (!(covered & bit)) left << bit;
            // If the other boxes cover everything, an open box still needs a part and takes the
            // town.
            if (left.isEmpty()) left << unsigned(Town);
            const int m = int(open.size());
            for (int k = 0; k < m; ++k) {
                unsigned mask = 0;
                if (m == 1) {
                    for (unsigned bit : left)
                        mask |= bit;
                } else if (k < m - 1) {
                    // The last box takes the last part (the building), the
                    // first takes what the others do not.
                    const int extra = std::max(0, int(left.size()) - m);
                    // extra is how many parts there are beyond the number of boxes. With the
                    // prefecture covered, 2, 4 and 8 are left: for two boxes extra is 1, so the
                    // first takes 2 | 4 and the last 8; for three boxes extra is 0 and each takes
                    // one. A middle box beyond the last part gets 0, and textFor finds no text for
                    // it.
                    if (k == 0)
                        for (int j = 0; j <= extra && j < int(left.size()); ++j)
                            mask |= left[j];
                    else if (k + extra < int(left.size()))
                        mask = left[k + extra];
                } else {
                    mask = left.back();
                }
                readings[open[k]].want.address = mask;
            }
            break;
        }
        default:
            break;
        }
    }

    QList<Want> out;
    for (const Reading& r : readings)
        out << r.want;
    return out;
}

namespace {

QString convert(Format format, const QString& text) {
    // A text the format cannot convert comes back unchanged, so callers have no failure to handle.
    return CopyFormats::Convert(format, text, QDate::currentDate()).value_or(text);
}

// Two texts as the same choice: width, case and blanks aside.
QString key(const QString& s) {
    QString k = folded(s);
    k.remove(QRegularExpression(QStringLiteral("[\\s　]")));
    return k;
}

// How a field asks for digits: bare, with hyphens, or as the row has them.
enum class Digits { AsRow, Bare, Hyphens };

// What the page says in words outranks what its attributes suggest. hyphenated is the length of
// the value with its hyphens: a postal code's is 8, so a box limited to 7 gets bare digits.
// Passing 0 switches that test off, since no maxLength is both at least 0 and below 0.
Digits digitsWanted(const Field& f, qsizetype hyphenated) {
    const QString label = folded(f.label);
    const QString hint = folded(f.placeholder);
    if (has(label, "ハイフン(なし|無し|不要|を?除|抜き|は?入れない|を?含まない)|数字のみ|-なし") ||
        has(hint, "ハイフン(なし|無し|不要)"))
        return Digits::Bare;
    if (has(label, "ハイフン(あり|有り|付き|を?含む|を?入れ)")) return Digits::Hyphens;
    if (f.type.toLower() == u"number" || f.inputMode.toLower() == u"numeric") return Digits::Bare;
    if (!f.pattern.isEmpty()) return f.pattern.contains(u'-') ? Digits::Hyphens : Digits::Bare;
    // The placeholder's example: 1234567 or 123-4567.
    static const auto example = re("\\d{2,}(-\\d+)+");
    static const auto bare = re("\\d{5,}");
    if (has(hint, example)) return Digits::Hyphens;
    if (has(hint, bare)) return Digits::Bare;
    if (f.maxLength >= 0 && f.maxLength < hyphenated) return Digits::Bare;
    return Digits::AsRow;
}

// A label that names both widths accepts either, so the text is then left as it is.
bool wantsFullwidth(const Field& f) {
    return has(folded(f.label), "全角") && !has(folded(f.label), "半角");
}

bool wantsHalfwidthKana(const Field& f) {
    return has(folded(f.label) + folded(f.placeholder), "半角(カナ|カタカナ)");
}

// The two halves of a name: at its space, as people write it in the row.
std::optional<QStringList> nameHalves(const QString& name) {
    const QString t = name.trimmed();
    // Trimmed first, so a space found here is never at 0 and the first half is not empty. Only the
    // first gap divides: "A B C" gives A and "B C".
    const qsizetype at = t.indexOf(QRegularExpression(QStringLiteral("[ 　]+")));
    if (at <= 0) return std::nullopt;
    const QString rest = t.mid(at).trimmed();
    if (rest.isEmpty()) return std::nullopt;
    return QStringList{t.left(at), rest};
}

// The kanji row's halves: at its space, else after the surname the list of
// names finds, the one its kana row reads first.
std::optional<QStringList> kanjiHalves(const Person& p) {
    const QString name = p.row(RowId::Name).trimmed();
    if (auto halves = nameHalves(name)) return halves;
    if (name.isEmpty()) return std::nullopt;
    // Either kana row will do for the reading, and it goes in as katakana whichever row it came
    // from.
    const QString& kana = p.row(RowId::Kana).isEmpty() ? p.row(RowId::Hira) : p.row(RowId::Kana);
    const auto at = NameDictionary::Shared().SplitName(name, convert(Format::Katakana, kana));
    if (!at) return std::nullopt;
    // The dictionary's answer is the length of the surname, so left and mid cut the name right
    // after it.
    return QStringList{name.left(*at), name.mid(*at)};
}

// A reading's halves: at its space, else after the reading of the kanji
// row's surname, else after the longest surname reading it starts with.
std::optional<QStringList> kanaHalves(const QString& reading, const Person& p) {
    if (auto halves = nameHalves(reading)) return halves;
    const QString kana = reading.trimmed();
    const auto kanji = kanjiHalves(p);
    // If the kanji row cannot be divided, an empty surname goes in and only the reading is left to
    // go by.
    const auto at = NameDictionary::Shared().SplitReading(kana, kanji ? kanji->front() : QString());
    if (!at) return std::nullopt;
    return QStringList{kana.left(*at), kana.mid(*at)};
}

// The person's birth date: the 年齢 row's, else any row's.
std::optional<QDate> birthDate(const Person& p) {
    if (auto d = CopyFormats::FindDate(p.row(RowId::Years))) return d;
    // The rows are tried in their stored order and the first date found wins, whatever that row is
    // for.
    for (const QString& row : p.rows)
        if (auto d = CopyFormats::FindDate(row)) return d;
    return std::nullopt;
}

// A date of birth outranks a number in the row, since the age follows from it for any given day. A
// date after today gives no age, and the number is then not tried.
std::optional<int> ageOf(const Person& p, QDate today) {
    if (auto born = birthDate(p)) {
        if (*born > today) return std::nullopt;
        if (auto a = CopyFormats::Convert(Format::Age, born->toString(u"yyyy/MM/dd"), today))
            return a->toInt();
    }
    bool ok = false;
    // The digits of the row are joined before they are read: 35歳 gives 35, while 30-35 would
    // become 3035, which falls outside 1 to 149 and gives no age.
    const int n = convert(Format::Halfwidth, p.row(RowId::Years))
                      .remove(QRegularExpression(QStringLiteral("[^0-9]")))
                      .toInt(&ok);
    if (ok && n > 0 && n < 150) return n;
    return std::nullopt;
}

// The numbers an option's text holds, and its era when it names one.
QList<int> numbersIn(const QString& s) {
    QList<int> out;
    static const auto number = re("\\d+");
    // Folding turns full-width digits into ones toInt can read, so ２０〜２９歳 gives 20 and 29.
    for (auto it = number.globalMatch(folded(s)); it.hasNext();)
        out << it.next().captured().toInt();
    return out;
}

// A sex as one of two words, whatever the form calls it.
int sexOf(const QString& s) {
    const QString k = key(s);
    static const QStringList male = {"男", "男性", "male", "man", "m", "おとこ", "男子", "men"};
    static const QStringList female = {"女", "女性",   "female", "woman", "f",
                                       "w",  "おんな", "女子",   "women"};
    // The whole key must match, since female contains male. 0 means neither.
    if (male.contains(k)) return 1;
    if (female.contains(k)) return 2;
    return 0;
}

int sexOfOption(const Option& o) {
    // The text goes first, as a value may be a mere code such as 1, which sexOf cannot read.
    if (int s = sexOf(o.text)) return s;
    return sexOf(o.value);
}

struct Choice {
    std::optional<int> index;
    bool ambiguous = false;
};

// Stops at the second match, with ambiguous set and index still on the first, so a caller that
// needs certainty must test both. No match leaves index empty.
template <typename Pred> Choice choose(const QList<Option>& options, Pred pred) {
    Choice c;
    for (int i = 0; i < int(options.size()); ++i) {
        if (!pred(options[i])) continue;
        if (c.index) {
            c.ambiguous = true;
            return c;
        }
        c.index = i;
    }
    return c;
}

QString fieldName(const Field& f, const QString& fallback) {
    QString label = f.label;
    // Drops marks and bracketed hints, so the note calls お名前（全角）必須 just お名前. A label that held
    // nothing else gives way to the fallback.
    label.remove(QRegularExpression(QStringLiteral("[※*＊]|必須|任意|[（(][^）)]*[）)]")));
    label = label.trimmed();
    return label.isEmpty() ? fallback : label;
}

// What the note calls a kind when its field has no label.
QString caption(const Want& w) {
    switch (w.kind) {
    case Kind::Name:
        return QStringLiteral("名前");
    case Kind::Katakana:
    case Kind::Hiragana:
        return QStringLiteral("フリガナ");
    case Kind::Postal:
        return QStringLiteral("郵便番号");
    case Kind::Address:
        return w.address == Prefecture ? QStringLiteral("都道府県") : QStringLiteral("住所");
    case Kind::Phone:
        return QStringLiteral("電話番号");
    case Kind::Email:
        return QStringLiteral("メールアドレス");
    case Kind::Sex:
        return QStringLiteral("性別");
    case Kind::Birth:
        return QStringLiteral("生年月日");
    case Kind::Age:
        return QStringLiteral("年齢");
    case Kind::Job:
        return QStringLiteral("職業");
    case Kind::Workplace:
        return QStringLiteral("勤務先");
    case Kind::Url:
        return QStringLiteral("URL");
    default:
        return {};
    }
}

// The text a box of this kind takes, before the box's own limits.
std::optional<QString> textFor(const Want& w, const Field& f, const Person& p, QDate today) {
    // An empty result means that the person has no usable value for this box, and Plan then leaves
    // it.
    switch (w.kind) {
    case Kind::Name:
    case Kind::Katakana:
    case Kind::Hiragana: {
        QString v;
        bool halfwidth = false;
        if (w.kind == Kind::Name) {
            v = p.row(RowId::Name);
        } else {
            const bool kata = w.kind == Kind::Katakana;
            const QString& own = p.row(kata ? RowId::Kana : RowId::Hira);
            const QString& other = p.row(kata ? RowId::Hira : RowId::Kana);
            // An empty row borrows the other script's, converted, so one filled kana row serves
            // both kinds of field.
            v = convert(kata ? Format::Katakana : Format::Hiragana, own.isEmpty() ? other : own);
            halfwidth = kata && wantsHalfwidthKana(f);
        }
        if (v.trimmed().isEmpty()) return std::nullopt;
        if (w.part) {
            // Split in full width: the readings of the names are.
            const auto halves = w.kind == Kind::Name ? kanjiHalves(p) : kanaHalves(v, p);
            // A name that cannot be divided gives no text at all, rather than the whole name in a
            // box for one half.
            if (!halves) return std::nullopt;
            v = (*halves)[w.part - 1];
        }
        if (halfwidth) v = convert(Format::HalfwidthKana, v);
        if (wantsFullwidth(f)) v = convert(Format::Fullwidth, v);
        return v.trimmed();
    }
    case Kind::Postal: {
        const QString digits = convert(Format::HalfwidthNoSeparators, p.row(RowId::Zip));
        // Anything but exactly seven digits is refused, so the cuts below can rely on the length:
        // 1234567 gives 123 and 4567, or 123-4567 in one box, the 8 characters that digitsWanted
        // is told.
        static const auto seven = re("^\\d{7}$");
        if (!has(digits, seven)) return std::nullopt;
        if (w.part) return w.part == 1 ? digits.left(3) : digits.mid(3);
        const QString hyphen = digits.left(3) + u'-' + digits.mid(3);
        QString v;
        switch (digitsWanted(f, 8)) {
        case Digits::Bare:
            v = digits;
            break;
        case Digits::Hyphens:
            v = hyphen;
            break;
        case Digits::AsRow:
            // Where the page has no wish, the hyphen follows the person's own way of writing it.
            v = convert(Format::Halfwidth, p.row(RowId::Zip)).contains(u'-') ? hyphen : digits;
        }
        return wantsFullwidth(f) ? convert(Format::Fullwidth, v) : v;
    }
    case Kind::Phone: {
        const QString row = convert(Format::Halfwidth, p.row(RowId::Phone)).trimmed();
        if (row.isEmpty()) return std::nullopt;
        const QStringList parts = CopyFormats::Parts(row);
        if (w.part) {
            // A number with fewer pieces than the page has boxes is not shared out, as nothing
            // says where to cut it. With more pieces the last box takes the rest: 03-1234-5678 in
            // two boxes gives 03 and 12345678.
            if (parts.size() < w.parts) return std::nullopt;
            if (w.part < w.parts) return parts[w.part - 1];
            const QStringList rest = parts.mid(w.part - 1);
            // The 0 turns off the length test, which is meant for a whole number and not for one
            // part.
            return rest.join(digitsWanted(f, 0) == Digits::Hyphens ? QStringLiteral("-")
                                                                   : QString());
        }
        const QString bare = parts.join(QString());
        const QString hyphens = parts.join(u'-');
        QString v;
        switch (digitsWanted(f, hyphens.size())) {
        case Digits::Bare:
            v = bare;
            break;
        case Digits::Hyphens:
            v = hyphens;
            break;
        case Digits::AsRow:
            // A row with hyphens, or in one piece, goes in as written; one divided by something
            // else goes in as bare digits.
            v = row.contains(u'-') || parts.size() < 2 ? row : bare;
        }
        return wantsFullwidth(f) ? convert(Format::Fullwidth, v) : v;
    }
    case Kind::Address: {
        const QString address = p.row(RowId::Address).trimmed();
        if (address.isEmpty()) return std::nullopt;
        const AddressParts::Parts parts = AddressParts::Split(address, p.places);
        QString v;
        // The order matches the address bits, as 1u << k selects pieces[k]. Changing one without
        // the other would put parts into the wrong boxes.
        const QString* pieces[] = {&parts.prefecture, &parts.municipality, &parts.town,
                                   &parts.building};
        bool missing = false;
        for (int k = 0; k < 4; ++k) {
            if (!(w.address & (1u << k))) continue;
            // Only the building may be absent. With mask 12, town and building, an address without
            // a building gives the town alone, but one without a town gives nothing.
            if (pieces[k]->isEmpty() && k < 3) missing = true;
            if (!v.isEmpty() && k == 3 && !pieces[k]->isEmpty()) v += u' ';
            v += *pieces[k];
        }
        if (missing && w.address != WholeAddress) return std::nullopt;
        // The whole address comes from the row itself, not from the joined pieces, so it stays as
        // written even where Split finds no parts.
        if (w.address == WholeAddress) v = address;
        if (v.isEmpty()) return std::nullopt;
        return wantsFullwidth(f) ? convert(Format::Fullwidth, v) : v;
    }
    case Kind::Email:
        return p.row(RowId::EMail).isEmpty()
                   ? std::nullopt
                   : std::optional(convert(Format::Halfwidth, p.row(RowId::EMail)).trimmed());
    case Kind::Url:
        return p.row(RowId::Url).isEmpty()
                   ? std::nullopt
                   : std::optional(convert(Format::Halfwidth, p.row(RowId::Url)).trimmed());
    case Kind::Workplace:
        return p.row(RowId::Workplace).isEmpty() ? std::nullopt
                                                 : std::optional(p.row(RowId::Workplace).trimmed());
    case Kind::Job:
        return p.row(RowId::Job).isEmpty() ? std::nullopt
                                           : std::optional(p.row(RowId::Job).trimmed());
    case Kind::Sex:
        return p.row(RowId::Sex).isEmpty() ? std::nullopt
                                           : std::optional(p.row(RowId::Sex).trimmed());
    case Kind::Age: {
        const auto age = ageOf(p, today);
        return age ? std::optional(QString::number(*age)) : std::nullopt;
    }
    case Kind::Birth: {
        const auto d = birthDate(p);
        if (!d) return std::nullopt;
        if (w.part == 1) return QString::number(d->year());
        if (w.part == 2) return QString::number(d->month());
        if (w.part == 3) return QString::number(d->day());
        const QString hint = folded(f.placeholder + f.label);
        // A date input takes its value only as yyyy-MM-dd, whatever it displays, so the type goes
        // before the hints.
        if (f.type.toLower() == u"date") return d->toString(u"yyyy-MM-dd");
        if (has(hint, "\\d{8}|yyyymmdd") || f.maxLength == 8) return d->toString(u"yyyyMMdd");
        if (has(hint, "\\d{4}-\\d{1,2}-\\d{1,2}|yyyy-mm-dd")) return d->toString(u"yyyy-MM-dd");
        // The label was joined to the hint above, so a box labelled 生年月日 ends here unless an
        // earlier form matched.
        if (has(hint, "年"))
            return CopyFormats::Convert(Format::Western, d->toString(u"yyyy/MM/dd"), today);
        return d->toString(u"yyyy/MM/dd");
    }
    default:
        return std::nullopt;
    }
}

// The option of a select (or the radio) that means the text.
Choice optionFor(const Want& w, const Field& f, const QString& text, const Person& p) {
    const QList<Option>& options = f.options;
    // An option with neither text nor value is a blank entry and must not count as a match.
    auto real = [](const Option& o) { return !(o.value.isEmpty() && o.text.trimmed().isEmpty()); };
    switch (w.kind) {
    case Kind::Sex: {
        // A text that names no sex gives 0 and must match nothing, or it would equal the options
        // that give 0 too.
        const int sex = sexOf(text);
        return choose(options,
                      [&](const Option& o) { return real(o) && sex && sexOfOption(o) == sex; });
    }
    case Kind::Address: {
        if (w.address != Prefecture) break;
        // 東京都 or 東京: the prefecture with or without its 都道府県.
        QString shortName = text;
        // Drops the last character: 東京都 gives 東京 and 神奈川県 gives 神奈川. 北海道 stays whole, since 北海 is
        // no name for it.
        if (text != u"北海道" && text.size() > 2) shortName.chop(1);
        // The short name is compared for equality only, because 京都 is also found inside 東京都. The
        // looser search after this one uses the full name, so "13 東京都" is found for 東京都 while 京都府
        // does not find it.
        const Choice exact = choose(options, [&](const Option& o) {
            const QString t = key(o.text), v = key(o.value);
            return t == key(text) || t == key(shortName) || v == key(text) || v == key(shortName);
        });
        if (exact.index) return exact;
        return choose(options, [&](const Option& o) { return key(o.text).contains(key(text)); });
    }
    case Kind::Birth: {
        const auto d = birthDate(p);
        if (!d) return {};
        if (w.part == 1) {
            // 西暦 or 和暦: 1985, 1985年, 昭和60年, S60, 1985（昭和60年）.
            const QString japanese =
                CopyFormats::Convert(Format::Japanese, d->toString(u"yyyy/MM/dd"),
                                     QDate::currentDate())
                    .value_or(QString());
            static const auto eraYear = re("^(\\D+?)(元|\\d+)年");
            // Takes the person's year in the era calendar apart: 昭和60年 gives 昭和 and 60, and 元
            // counts as 1. Without a match the -1 keeps the era test below from fitting an option.
            const auto m = eraYear.match(japanese);
            const QString era = m.hasMatch() ? m.captured(1) : QString();
            const int eraNumber =
                m.hasMatch() ? (m.captured(2) == u"元" ? 1 : m.captured(2).toInt()) : -1;
            return choose(options, [&](const Option& o) {
                // The Western year may stand anywhere among an option's numbers, so 1985（昭和60年）
                // matches at once. An option with only 昭和60年 needs era and number to agree, since
                // the same number occurs in several eras.
                for (const QString& s : {o.text, o.value}) {
                    const QString k = key(s);
                    if (numbersIn(k).contains(d->year())) return true;
                    static const auto named = re("(明治|大正|昭和|平成|令和)(元|\\d+)");
                    const auto e = named.match(k);
                    if (e.hasMatch() && e.captured(1) == era &&
                        (e.captured(2) == u"元" ? 1 : e.captured(2).toInt()) == eraNumber)
                        return true;
                }
                return false;
            });
        }
        const int n = w.part == 2 ? d->month() : d->day();
        return choose(options, [&](const Option& o) {
            // The text must hold exactly one number, so 1月 and 01 both give 1. The value is read
            // only when the text has no number, as it may be a code that differs from what the
            // user sees.
            const QList<int> t = numbersIn(o.text), v = numbersIn(o.value);
            return (t.size() == 1 && t[0] == n) || (t.isEmpty() && v.size() == 1 && v[0] == n);
        });
    }
    case Kind::Age: {
        const int age = text.toInt();
        // 20〜29歳, 20代, 19歳以下, 60歳以上, or one number.
        return choose(options, [&](const Option& o) {
            const QString t = folded(o.text);
            const QList<int> ns = numbersIn(t);
            if (ns.isEmpty()) return false;
            // The tests go from the most telling form to the plainest: 20〜29歳 takes in both ends,
            // 20代 runs from 20 to 29, 60歳以上 includes 60, and 20歳未満 shuts out the 20 that 20歳以下
            // lets in. Only a number with none of these words must equal the age.
            if (ns.size() >= 2) return ns[0] <= age && age <= ns[1];
            if (t.contains(u"代")) return ns[0] <= age && age < ns[0] + 10;
            if (has(t, "以上|〜$|~$|-$|over")) return age >= ns[0];
            if (has(t, "以下|未満|^[〜~]|under"))
                return t.contains(u"未満") ? age < ns[0] : age <= ns[0];
            return ns[0] == age;
        });
    }
    default:
        break;
    }
    // Anything else by its text: the same words, then one holding the other.
    const Choice exact = choose(options, [&](const Option& o) {
        return real(o) && (key(o.text) == key(text) || key(o.value) == key(text));
    });
    // Two options with the same words end here as well, since the looser test could not tell them
    // apart either.
    if (exact.index || exact.ambiguous) return exact;
    return choose(options, [&](const Option& o) {
        const QString t = key(o.text), k = key(text);
        // Both sides need at least two characters, as a single one would be found inside unrelated
        // options.
        return real(o) && t.size() >= 2 && k.size() >= 2 && (t.contains(k) || k.contains(t));
    });
}

} // namespace

QList<Fill> Plan(const QList<Field>& fields, const Person& person, QDate today) {
    const QList<Want> wants = Classify(fields);
    // One fill for each field at the same index; fields skipped below keep a default Fill.
    QList<Fill> out(fields.size());
    // Radios of one group: filled when one of them matches, named once when none does.
    QHash<QString, int> radioGroups;
    QSet<QString> checked;
    for (int i = 0; i < int(fields.size()); ++i) {
        const Field& f = fields[i];
        const Want& w = wants[i];
        Fill& fill = out[i];
        if (w.kind == Kind::None || w.kind == Kind::Leave) continue;
        const QString name = fieldName(f, caption(w));
        const bool radio = f.type.toLower() == u"radio";
        // Noted before the text is looked up, so a group is reported even when the person has no
        // value for it. The index is that of the group's first radio, which carries the reason.
        if (radio && !radioGroups.contains(f.name)) radioGroups.insert(f.name, i);
        const auto text = textFor(w, f, person, today);
        if (!text) {
            if (radio) continue;
            fill.outcome = Fill::Outcome::Left;
            const bool isName =
                w.kind == Kind::Name || w.kind == Kind::Katakana || w.kind == Kind::Hiragana;
            // A name that is there but cannot be halved gets a reason of its own, so the user
            // learns that the row is not empty; a space between the names is enough for
            // nameHalves.
            fill.why =
                isName && w.part &&
                        !person.row(w.kind == Kind::Name ? RowId::Name : RowId::Kana).isEmpty()
                    ? QStringLiteral("%1を姓と名に分けられません").arg(caption(w))
                    : QStringLiteral("%1は値がありません").arg(name);
            continue;
        }
        if (f.tag.toLower() == u"select" || radio) {
            const Choice c = optionFor(w, f, *text, person);
            // An ambiguous match is not guessed at. A select is then left with a reason, while a
            // radio stays silent here because another of its group may still match.
            if (c.index && !c.ambiguous) {
                fill.outcome = Fill::Outcome::Set;
                fill.value = f.options[*c.index].value;
                if (radio) checked.insert(f.name);
            } else if (!radio) {
                fill.outcome = Fill::Outcome::Left;
                fill.why = QStringLiteral("%1は選べる値がありません").arg(name);
            }
            continue;
        }
        // A text that is too long is left out whole and not cut, as part of a number or an address
        // would be a wrong value. Below 0 there is no limit.
        if (f.maxLength >= 0 && text->size() > f.maxLength) {
            fill.outcome = Fill::Outcome::Left;
            fill.why = QStringLiteral("%1は入りきりません").arg(name);
            continue;
        }
        fill.outcome = Fill::Outcome::Set;
        fill.value = *text;
    }
    // Only after the last field is it known which groups found no match. The hash has no fixed
    // order, but each group writes to its own fill, so the note still follows the page.
    for (auto it = radioGroups.cbegin(); it != radioGroups.cend(); ++it)
        if (!checked.contains(it.key())) {
            Fill& fill = out[it.value()];
            fill.outcome = Fill::Outcome::Left;
            fill.why = QStringLiteral("%1は選べる値がありません")
                           .arg(fieldName(fields[it.value()], caption(wants[it.value()])));
        }
    return out;
}

QString Note(const QList<Fill>& fills) {
    qsizetype set = 0;
    QStringList left;
    for (const Fill& f : fills) {
        if (f.outcome == Fill::Outcome::Set) ++set;
        // Equal reasons are said once, so three empty boxes all named 電話番号 give one sentence.
        if (f.outcome == Fill::Outcome::Left && !left.contains(f.why)) left << f.why;
    }
    QString note = set ? QStringLiteral("%1項目を入力しました").arg(set)
                       : QStringLiteral("入力できる項目がありません");
    // A 。 goes before each reason and none after the last: 3項目を入力しました。郵便番号は値がありません.
    for (const QString& why : left)
        note += QStringLiteral("。") + why;
    return note;
}

QList<Field> FieldsFromJson(const QJsonArray& fields) {
    QList<Field> out;
    // A page cannot make us hold more than a form's worth.
    constexpr qsizetype MostFields = 500, MostOptions = 400, LongestText = 200;
    // A missing value, or one that is not a string, gives an empty text.
    auto text = [](const QJsonValue& v) { return v.toString().left(LongestText); };
    for (const QJsonValue& v : fields) {
        if (out.size() == MostFields) break;
        // An element that is no object still gives an empty field, so the ones after it keep their
        // places.
        const QJsonObject o = v.toObject();
        Field f;
        f.tag = text(o[u"tag"]);
        f.type = text(o[u"type"]);
        f.name = text(o[u"name"]);
        f.id = text(o[u"id"]);
        f.className = text(o[u"className"]);
        f.label = text(o[u"label"]);
        f.placeholder = text(o[u"placeholder"]);
        f.autocomplete = text(o[u"autocomplete"]);
        f.pattern = text(o[u"pattern"]);
        f.inputMode = text(o[u"inputMode"]);
        // Without a number the limit is -1, which the tests of maxLength read as none. A field
        // that says nothing of usable or edited may be filled.
        f.maxLength = o[u"maxLength"].toInt(-1);
        f.usable = o[u"usable"].toBool(true);
        f.edited = o[u"edited"].toBool(false);
        for (const QJsonValue& ov : o[u"options"].toArray()) {
            if (f.options.size() == MostOptions) break;
            const QJsonObject oo = ov.toObject();
            f.options << Option{text(oo[u"text"]), text(oo[u"value"])};
        }
        out << f;
    }
    return out;
}

QJsonObject ReplyToJson(const QList<Fill>& fills) {
    QJsonArray list;
    for (const Fill& f : fills) {
        // Each fill gets an entry, set or not, because the reply names no field: entries can be
        // matched to the page's fields only by position.
        QJsonObject o{{u"set"_qs, f.outcome == Fill::Outcome::Set}};
        if (f.outcome == Fill::Outcome::Set) o.insert(u"value"_qs, f.value);
        list.append(o);
    }
    return {{u"fills"_qs, list}, {u"note"_qs, Note(fills)}};
}

} // namespace FormFields
