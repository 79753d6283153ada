// Web forms filled from the rows: each form below is written after real
// Japanese entry and shop forms, and each expected value is what the form's
// own label or example asks for.
#include "Unit1/FormFields.h"
#include "Unit1/NameDictionary.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace FormFields;

namespace {

// A maxLength of -1 stands for no limit, so a box made with the defaults gets the whole value. A
// number makes the length part of what is tested, as the 3 and 4 of the postal boxes in splitBoxes
// do.
Field input(const char* label, const char* name, int maxLength = -1, const char* placeholder = "") {
    Field f;
    f.tag = QStringLiteral("input");
    f.type = QStringLiteral("text");
    f.label = QString::fromUtf8(label);
    f.name = QString::fromUtf8(name);
    f.maxLength = maxLength;
    f.placeholder = QString::fromUtf8(placeholder);
    return f;
}

// Takes the field by value and returns the changed copy, so it can wrap input() inside an
// initializer list. Only the type changes; the tag stays "input".
Field typed(Field f, const char* type) {
    f.type = QString::fromLatin1(type);
    return f;
}

// Each pair is the text shown first, then the value sent. The plan is expected to match on the
// text but answer with the value: 会社員 with the value 2 gives "job=2". The type stays empty, as in
// the select of message().
Field select(const char* label, const char* name,
             const QList<std::pair<QString, QString>>& options) {
    Field f;
    f.tag = QStringLiteral("select");
    f.label = QString::fromUtf8(label);
    f.name = QString::fromUtf8(name);
    for (const auto& [text, value] : options)
        f.options << Option{text, value};
    return f;
}

// A select of numbers from..to, shown with a suffix: 1985年, 1月.
Field numbers(const char* label, const char* name, int from, int to, const char* suffix) {
    // The list opens with a "--" entry whose value is empty, as a page shows before a choice is
    // made. With a suffix the text and the value differ: 1 and 月 give the text "1月" with the value
    // "1".
    QList<std::pair<QString, QString>> options{{QStringLiteral("--"), QString()}};
    for (int n = from; n <= to; ++n)
        options << std::pair{QString::number(n) + QString::fromUtf8(suffix), QString::number(n)};
    return select(label, name, options);
}

// One radio button is one field with a single option; buttons of a group are separate fields that
// share a name. In outcome() only the chosen button appears, so the sex pair gives "sex=1" or
// "sex=2", never both.
Field radio(const char* label, const char* name, const char* text, const char* value) {
    Field f;
    f.tag = QStringLiteral("input");
    f.type = QStringLiteral("radio");
    f.label = QString::fromUtf8(label);
    f.name = QString::fromUtf8(name);
    f.options << Option{QString::fromUtf8(text), QString::fromUtf8(value)};
    return f;
}

// Works on a copy as typed() does, and leaves label and name alone, so a test can make the class
// the only telling thing about a box.
Field withClass(Field f, const char* cls) {
    f.className = QString::fromLatin1(cls);
    return f;
}

// The order matters: prefectureSelect numbers these from 1 and uses the number as the option's
// value. 東京都 is the thirteenth, which is where "pref=13" in the expected results comes from;
// inserting an entry before it would change them.
const char* const Prefectures[] = {"北海道", "青森県", "岩手県", "宮城県",  "秋田県",
                                   "山形県", "福島県", "茨城県", "栃木県",  "群馬県",
                                   "埼玉県", "千葉県", "東京都", "神奈川県"};

Field prefectureSelect(const char* name, bool shortNames) {
    QList<std::pair<QString, QString>> options{{QStringLiteral("選択してください"), QString()}};
    int n = 1;
    for (const char* p : Prefectures) {
        QString text = QString::fromUtf8(p);
        // Drops the last character, so 東京都 becomes 東京 and 青森県 becomes 青森. 北海道 is kept whole
        // because its 道 belongs to the name; cut, it would read 北海.
        if (shortNames && text != u"北海道") text.chop(1);
        options << std::pair{text, QString::number(n++)};
    }
    return select("都道府県", name, options);
}

// The rows go by position: name, katakana, hiragana, postal code, address, city, phone, sex,
// birthday, job, company, mail, web page, and an empty last one. Tests overwrite them by index, so
// a row put in the middle would shift what those tests change.
Person taro() {
    Person p;
    p.rows = {QStringLiteral("山田 太郎"),
              QStringLiteral("ヤマダ タロウ"),
              QStringLiteral("やまだ たろう"),
              QStringLiteral("105-0011"),
              QStringLiteral("東京都港区芝公園4-2-8 東京タワー"),
              QStringLiteral("港区"),
              QStringLiteral("03-1234-5678"),
              QStringLiteral("男性"),
              QStringLiteral("1985/1/2"),
              QStringLiteral("会社員"),
              QStringLiteral("山田商事"),
              QStringLiteral("taro@example.jp"),
              QStringLiteral("https://example.jp/"),
              QString()};
    return p;
}

Person hanako() {
    // Starts from the first person, so the postal code, address, city and company are the same.
    // Only the rows set below can make the two results differ.
    Person p = taro();
    p.rows[0] = QStringLiteral("山田 花子");
    p.rows[1] = QString(); // only the hiragana reading was kept
    p.rows[2] = QStringLiteral("やまだ はなこ");
    p.rows[6] = QStringLiteral("090-9876-5432");
    p.rows[7] = QStringLiteral("女");
    // The birthday is written in the Japanese era on purpose, where the first person has slashes.
    // 平成2年 is 1990, so the split boxes must get 1990, 7 and 15.
    p.rows[8] = QStringLiteral("平成2年7月15日");
    p.rows[9] = QStringLiteral("主婦");
    p.rows[11] = QStringLiteral("hanako@example.jp");
    return p;
}

// A fixed day keeps the ages from changing with the clock. Someone born on 1985/1/2 turned 42 two
// days before it, and someone born on 1990/7/15 is still 36, so both sides of a birthday are
// covered.
const QDate Today(2027, 1, 4);

// "name=value" for each field set, "name!why" for each left, nothing for the rest.
QString outcome(const QList<Field>& fields, const Person& p) {
    // Fills are matched to fields by place: fills[i] answers fields[i]. The loop runs over the
    // fields and indexes the fills with the same number, so Plan has to return an entry for each
    // field, also for those it does nothing with.
    const QList<Fill> fills = Plan(fields, p, Today);
    QStringList out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString name = fields[i].name;
        // Set and Left both leave a trace in the text, None leaves none. A field missing from an
        // expected list is therefore a claim too: it was neither filled nor mentioned to the user.
        switch (fills[i].outcome) {
        case Fill::Outcome::Set:
            out << name + u'=' + fills[i].value;
            break;
        case Fill::Outcome::Left:
            out << name + u'!' + fills[i].why;
            break;
        case Fill::Outcome::None:
            break;
        }
    }
    return out.join(u" | ");
}

QString expected(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* l : lines)
        out << QString::fromUtf8(l);
    // Must use the same separator as outcome(), since the two joined texts are compared as one
    // string. That also makes the order of the fields part of the comparison.
    return out.join(u" | ");
}

// QCOMPARE cuts long texts: a mismatch is printed whole.
bool same(const QString& actual, const QString& wanted) {
    if (actual == wanted) return true;
    // The warning alone fails nothing; the false returned after it makes the caller's QVERIFY
    // fail, at the caller's own line. Without noquote() the debug stream would put quotes round
    // the text and escape characters in it.
    qWarning().noquote() << "\n   got:" << actual << "\nwanted:" << wanted;
    return false;
}

// Two lines of the list as Debian ships it, in EUC-JP (encoded by iconv):
// 山田, a surname read ヤマダ, and 太郎, a given name read タロウ.
const char SmallList[] =
    "\xbb\xb3\xc5\xc4,1290,1290,8000,\xcc\xbe\xbb\xec,\xb8\xc7\xcd\xad\xcc\xbe\xbb\xec,"
    "\xbf\xcd\xcc\xbe,\xc0\xab,*,*,\xbb\xb3\xc5\xc4,\xa5\xe4\xa5\xde\xa5\xc0,"
    "\xa5\xe4\xa5\xde\xa5\xc0\n"
    "\xc2\xc0\xcf\xba,1291,1291,8000,\xcc\xbe\xbb\xec,\xb8\xc7\xcd\xad\xcc\xbe\xbb\xec,"
    "\xbf\xcd\xcc\xbe,\xcc\xbe,*,*,\xc2\xc0\xcf\xba,\xa5\xbf\xa5\xed\xa5\xa6,"
    "\xa5\xbf\xa5\xed\xa1\xbc\n";

// Name and readings in split boxes, as entry forms have them.
QList<Field> splitNameForm() {
    // Three pairs of surname and given name: kanji, katakana, hiragana. The expected lists of the
    // name tests follow this order, so moving a box here means reordering them all.
    return {input("姓", "sei"),       input("名", "mei"),       input("セイ", "kanasei"),
            input("メイ", "kanamei"), input("せい", "hirasei"), input("めい", "hiramei")};
}

} // namespace

class FormFieldsTest : public QObject {
    Q_OBJECT

private slots:
    // A shop's member registration: every value split into boxes.
    void splitBoxes() {
        // The second postal box, the later phone boxes and the month and day have no label, as on
        // pages where one caption stands before a row of boxes. They must be understood from their
        // names and from the boxes before them.
        const QList<Field> form = {
            input("お名前 姓", "name01"),
            input("お名前 名", "name02"),
            input("フリガナ セイ", "kana01"),
            input("フリガナ メイ", "kana02"),
            input("郵便番号", "zip01", 3),
            input("", "zip02", 4),
            prefectureSelect("pref", false),
            input("市区町村名 (例:千代田区神田神保町)", "addr01"),
            input("番地・ビル名 (例:1-3-5)", "addr02"),
            input("電話番号", "tel01", 5),
            input("", "tel02", 4),
            input("", "tel03", 4),
            typed(input("メールアドレス", "email"), "email"),
            typed(input("メールアドレス(確認用)", "email02"), "email"),
            radio("性別", "sex", "男性", "1"),
            radio("性別", "sex", "女性", "2"),
            numbers("生年月日", "year", 1900, 2027, ""),
            numbers("", "month", 1, 12, ""),
            numbers("", "day", 1, 31, ""),
            select("職業", "job",
                   {{"公務員", "1"}, {"会社員", "2"}, {"自営業", "3"}, {"主婦", "4"}}),
            typed(input("パスワード", "password"), "password"),
            typed(input("メールマガジン送付について", "mailmaga_flg"), "checkbox"),
        };
        // The address row is shared out: 東京都 goes to the select as 13, 港区 to the first box, the
        // rest to the second. The password and the newsletter checkbox are absent here, so they
        // must be passed over without a word.
        QVERIFY(same(outcome(form, taro()),
                     expected({"name01=山田", "name02=太郎", "kana01=ヤマダ", "kana02=タロウ",
                               "zip01=105", "zip02=0011", "pref=13", "addr01=港区",
                               "addr02=芝公園4-2-8 東京タワー", "tel01=03", "tel02=1234",
                               "tel03=5678", "email=taro@example.jp", "email02=taro@example.jp",
                               "sex=1", "year=1985", "month=1", "day=2", "job=2"})));
        // The second person: hiragana reading only, another sex and job.
        QVERIFY(same(outcome(form, hanako()),
                     expected({"name01=山田", "name02=花子", "kana01=ヤマダ", "kana02=ハナコ",
                               "zip01=105", "zip02=0011", "pref=13", "addr01=港区",
                               "addr02=芝公園4-2-8 東京タワー", "tel01=090", "tel02=9876",
                               "tel03=5432", "email=hanako@example.jp", "email02=hanako@example.jp",
                               "sex=2", "year=1990", "month=7", "day=15", "job=4"})));
    }

    // One box each, with the form's own instructions for the writing.
    void oneBoxEach() {
        // The labels and examples carry writing rules. ハイフンなし and the example 0312345678 ask for
        // digits without hyphens, and 全角 in the katakana label is why that reading is joined with
        // a full-width space while the hiragana one keeps its plain space.
        const QList<Field> form = {
            input("お名前", "your-name"),
            input("フリガナ（全角カタカナ）", "your-kana"),
            input("ふりがな", "your-hira"),
            input("郵便番号（半角数字・ハイフンなし）", "zip", -1, "1234567"),
            input("ご住所", "address"),
            typed(input("電話番号", "tel", -1, "例）0312345678"), "tel"),
            typed(input("年齢", "age"), "number"),
            typed(input("生年月日", "birthday"), "date"),
            input("FAX番号", "fax"),
            [] {
                // input() makes an input tag, and there is no helper for a textarea. The lambda is
                // called on the spot so that the changed field can still stand inside the
                // initializer list.
                Field f = input("お問い合わせ内容", "inquiry");
                f.tag = QStringLiteral("textarea");
                return f;
            }(),
            input("勤務先", "company"),
            typed(input("ホームページ", "url"), "url"),
        };
        // The date box gets the ISO form 1985-01-02, not the row's 1985/1/2, and the age is
        // counted to Today. The fax and inquiry boxes are missing from the list because nothing
        // may be filled or reported for them.
        QVERIFY(
            same(outcome(form, taro()),
                 expected({"your-name=山田 太郎", "your-kana=ヤマダ　タロウ",
                           "your-hira=やまだ たろう", "zip=1050011",
                           "address=東京都港区芝公園4-2-8 東京タワー", "tel=0312345678", "age=42",
                           "birthday=1985-01-02", "company=山田商事", "url=https://example.jp/"})));
    }

    // No labels at all: only the names the page's programmer chose.
    void namesOnly() {
        // Here pref is a text box and not a select, so it must get the name 東京都 and not an
        // option's number. With three address boxes after it, the street and the building are
        // separated as well.
        const QList<Field> form = {
            input("", "name"),         input("", "kana"),  input("", "zip1"),  input("", "zip2"),
            input("", "pref"),         input("", "addr1"), input("", "addr2"), input("", "addr3"),
            input("", "tel1"),         input("", "tel2"),  input("", "tel3"),  input("", "mail"),
            input("", "mail_confirm"),
        };
        // No length is given for the postal and phone boxes, so 105 and 0011 or 03, 1234 and 5678
        // can only come from cutting the rows at their hyphens and following the numbered names.
        QVERIFY(same(outcome(form, taro()),
                     expected({"name=山田 太郎", "kana=ヤマダ タロウ", "zip1=105", "zip2=0011",
                               "pref=東京都", "addr1=港区", "addr2=芝公園4-2-8", "addr3=東京タワー",
                               "tel1=03", "tel2=1234", "tel3=5678", "mail=taro@example.jp",
                               "mail_confirm=taro@example.jp"})));
    }

    // The microformat classes that postal-code scripts read, and nothing else.
    void microformatClasses() {
        // The labels are empty and the names f1 to f5 tell nothing, so a filled box proves that
        // className was read.
        const QList<Field> form = {
            withClass(input("", "f1"), "p-postal-code"),
            withClass(input("", "f2"), "p-region"),
            withClass(input("", "f3"), "p-locality"),
            withClass(input("", "f4"), "p-street-address"),
            withClass(input("", "f5"), "p-extended-address"),
        };
        // The postal code keeps its hyphen because neither a length nor an example speaks against
        // it. The one address row is cut into four: prefecture, city, street and number, and the
        // building after the space.
        QVERIFY(same(outcome(form, taro()), expected({"f1=105-0011", "f2=東京都", "f3=港区",
                                                      "f4=芝公園4-2-8", "f5=東京タワー"})));
    }

    // 和暦 years, an age range, short prefecture names; what cannot be
    // matched or does not fit is left and named, never cut or guessed.
    void choicesAndLimits() {
        QList<std::pair<QString, QString>> eraYears;
        for (int y = 40; y <= 64; ++y)
            eraYears << std::pair{QStringLiteral("昭和%1年").arg(y), QStringLiteral("S%1").arg(y)};
        // The first year of an era is written 元年 and not 1年, so it gets its own entry and the loop
        // after it starts at 2.
        eraYears << std::pair{QStringLiteral("平成元年"), QStringLiteral("H1")};
        for (int y = 2; y <= 31; ++y)
            eraYears << std::pair{QStringLiteral("平成%1年").arg(y), QStringLiteral("H%1").arg(y)};
        // The limits are chosen around the rows. 03-1234-5678 has 12 characters and fits 11 only
        // without hyphens; 105-0011 has 8 and fits 7 the same way. The address is longer than 10
        // even without its prefecture, and nothing can be dropped from it.
        const QList<Field> form = {
            select("生年月日", "birth_y", eraYears),
            numbers("", "birth_m", 1, 12, "月"),
            numbers("", "birth_d", 1, 31, "日"),
            select("年代", "age",
                   {{"19歳以下", "a"},
                    {"20〜29歳", "b"},
                    {"30〜39歳", "c"},
                    {"40〜49歳", "d"},
                    {"50歳以上", "e"}}),
            prefectureSelect("pref", true),
            select("ご職業", "job", {{"学生", "1"}, {"パート・アルバイト", "2"}, {"その他", "9"}}),
            input("電話番号", "tel", 11),
            input("郵便番号", "zip", 7),
            input("住所", "addr", 10),
        };
        // 1985 is 昭和60年, hence S60; 42 lies in 40〜49歳, hence d. 会社員 is not among the jobs, and その他
        // must not be taken in its place. The job and the address are reported with a reason and
        // not passed over, since the person has a value for both.
        QVERIFY(same(outcome(form, taro()),
                     expected({"birth_y=S60", "birth_m=1", "birth_d=2", "age=d", "pref=13",
                               "job!ご職業は選べる値がありません", "tel=0312345678", "zip=1050011",
                               "addr!住所は入りきりません"})));
        // 平成2年 for the second person; 20〜29歳 → no, she is 36.
        QVERIFY(outcome(form, hanako())
                    .startsWith(expected({"birth_y=H2", "birth_m=7", "birth_d=15", "age=c"})));
    }

    // Left alone whatever they are called.
    void leftAlone() {
        // This box would be filled if it were not marked as edited: what the user has typed must
        // not be overwritten.
        Field typedIn = input("お名前", "name");
        typedIn.edited = true;
        // The same for a box the page reports as not usable, though its label and name both ask
        // for the postal code.
        Field hidden = input("郵便番号", "zip");
        hidden.usable = false;
        const QList<Field> form = {
            typedIn,
            hidden,
            typed(input("電話番号", "tel"), "hidden"),
            input("カード番号", "card_no"),
            input("セキュリティコード", "cvc"),
            [] {
                // Neither an empty label nor the short name says much, so the autocomplete value
                // is what marks this as a card number. There is no helper for that member, hence
                // the lambda.
                Field f = input("", "cc");
                f.autocomplete = QStringLiteral("cc-number");
                return f;
            }(),
            radio("利用規約", "agree", "同意する", "1"),
            radio("メルマガ", "news", "受け取る", "1"),
            input("秘密の質問の答え", "answer"),
            input("FAX", "fax1"),
            input("ニックネーム", "nick"),
            // by the label alone, also where it names one of our rows
            input("カード名義人氏名", "q1"),
            input("ＦＡＸ番号（電話番号と同じでも可）", "q2"),
            input("お問い合わせ内容（ご住所の変更など）", "q3"),
            input("メールマガジンの配信", "q4"),
            input("秘密の質問：母親の旧姓", "q5"),
        };
        // An empty text asks for more than empty boxes: a Left outcome would show up as
        // "name!why". So none of these fields may produce a note for the user either.
        QVERIFY(same(outcome(form, taro()), QString()));
    }

    // The extension's message in, its answer out, with the page's note.
    void message() {
        // The later objects leave out keys that the first one has. The postal box lacks "usable",
        // "edited" and "options" and must still be filled, so a missing key may not count as
        // unusable or as edited.
        const QByteArray sent = R"([
            {"tag": "input", "type": "text", "name": "n", "label": "お名前", "maxLength": -1,
             "options": [], "usable": true, "edited": false},
            {"tag": "select", "type": "", "name": "job", "label": "職業",
             "options": [{"text": "学生", "value": "s"}, {"text": "その他", "value": "o"}]},
            {"tag": "input", "type": "password", "name": "pw", "label": "パスワード"},
            {"tag": "input", "type": "text", "name": "zip", "label": "郵便番号", "maxLength": 7}
        ])";
        const QList<Field> fields = FieldsFromJson(QJsonDocument::fromJson(sent).array());
        const QJsonObject reply = ReplyToJson(Plan(fields, taro(), Today));
        // The reply has one entry per field sent, in the same order, so the page can match them by
        // place. An unset field carries no value. "set" comes before "value" because QJsonObject
        // keeps its keys sorted.
        QCOMPARE(QJsonDocument(reply["fills"].toArray()).toJson(QJsonDocument::Compact),
                 QByteArray(R"([{"set":true,"value":"山田 太郎"},{"set":false},{"set":false},)"
                            R"({"set":true,"value":"1050011"}])"));
        // The count takes in the name and the postal code. The job is named with its reason
        // because it was wanted but had no fitting option; the password is skipped without
        // mention.
        QCOMPARE(reply["note"].toString(),
                 QStringLiteral("2項目を入力しました。職業は選べる値がありません"));
    }

    // What the kinds are by their neighbours: two boxes that each say what
    // they are stay whole; boxes that share one label are parts.
    void neighbours_data() {
        // The column types have to be the ones QFETCH names in neighbours(); Qt Test aborts on a
        // mismatch.
        QTest::addColumn<QList<Field>>("form");
        QTest::addColumn<QString>("result");
        // Both labels are complete in themselves, so the two boxes must not be taken for the first
        // and second part of one number.
        QTest::newRow("home and mobile phones")
            << QList<Field>{input("自宅電話番号", "tel"), input("携帯電話番号", "mobile")}
            << expected({"tel=03-1234-5678", "mobile=03-1234-5678"});
        // The "-" labels carry the number on through three boxes. The next full label ends that
        // run: the mobile box gets the whole number and is not counted as a fourth part.
        QTest::newRow("a mobile phone after the three boxes")
            << QList<Field>{input("電話番号", "tel1", 5), input("-", "tel2", 4),
                            input("-", "tel3", 4), input("携帯電話番号", "mobile")}
            << expected({"tel1=03", "tel2=1234", "tel3=5678", "mobile=03-1234-5678"});
        // The names zipa and zipb have no digits and no lengths are given, so the repeated label
        // is the sign that these are two halves.
        QTest::newRow("one label, two boxes")
            << QList<Field>{input("郵便番号", "zipa"), input("郵便番号", "zipb")}
            << expected({"zipa=105", "zipb=0011"});
        // neighbours() recognises this row by the start of its tag and swaps in another name.
        // Reword the tag alone and the name with its space stays, so the boxes would be filled and
        // the row would fail.
        QTest::newRow("a name without its space that the list of names cannot split")
            << QList<Field>{input("姓", "sei"), input("名", "mei")}
            << expected({"sei!名前を姓と名に分けられません", "mei!名前を姓と名に分けられません"});
        // The prefecture is taken by the select, so the address box must begin at the city;
        // otherwise 東京都 would be given twice.
        QTest::newRow("an address after a prefecture select")
            << QList<Field>{prefectureSelect("pref", false), input("住所", "address")}
            << expected({"pref=13", "address=港区芝公園4-2-8 東京タワー"});
        // The other way round: no box takes the prefecture, so it stays in the address, while the
        // building moves to its own box and is dropped from the address.
        QTest::newRow("an address with a building box")
            << QList<Field>{input("住所", "address"), input("建物名・部屋番号", "building")}
            << expected({"address=東京都港区芝公園4-2-8", "building=東京タワー"});
        // In half width the voicing mark is a character of its own, so ダ becomes the two
        // characters ﾀﾞ, and the space between the names is a plain one.
        QTest::newRow("half-width kana asked for")
            << QList<Field>{input("フリガナ（半角カナ）", "kana")} << expected({"kana=ﾔﾏﾀﾞ ﾀﾛｳ"});
        // The counterpart of the postal box in oneBoxEach: there the example 1234567 removes the
        // hyphen, here 123-4567 keeps it.
        QTest::newRow("a postal example with its hyphen")
            << QList<Field>{input("郵便番号", "zip", -1, "123-4567")} << expected({"zip=105-0011"});
    }
    void neighbours() {
        QFETCH(QList<Field>, form);
        QFETCH(QString, result);
        Person p = taro();
        if (QByteArray(QTest::currentDataTag()).startsWith("a name without"))
            p.rows[0] = QStringLiteral("小鳥遊太郎"); // a rare surname, not in Debian's list
        QVERIFY(same(outcome(form, p), result));
    }

    // Names written without a space, split by Debian's list of names
    // (mecab-ipadic, which scripts/setup.sh installs) as the people
    // themselves write them, and the readings with them.
    void spacelessNames_data() {
        QTest::addColumn<QString>("kanji");
        QTest::addColumn<QString>("kana"); // the katakana row; the hiragana row stays empty
        QTest::addColumn<QString>("result");
        // Turns the UTF-8 literals into QString once for every row. The last argument lists all
        // six boxes of splitNameForm() in their order.
        const auto row = [](const char* tag, const char* kanji, const char* kana,
                            std::initializer_list<const char*> result) {
            QTest::newRow(tag) << QString::fromUtf8(kanji) << QString::fromUtf8(kana)
                               << expected(result);
        };
        row("common", "山田太郎", "ヤマダタロウ",
            {"sei=山田", "mei=太郎", "kanasei=ヤマダ", "kanamei=タロウ", "hirasei=やまだ",
             "hiramei=たろう"});
        row("a surname with 々", "佐々木希", "ササキノゾミ",
            {"sei=佐々木", "mei=希", "kanasei=ササキ", "kanamei=ノゾミ", "hirasei=ささき",
             "hiramei=のぞみ"});
        // 長谷 is a surname too: the longest one wins.
        row("three kanji", "長谷川町子", "ハセガワマチコ",
            {"sei=長谷川", "mei=町子", "kanasei=ハセガワ", "kanamei=マチコ", "hirasei=はせがわ",
             "hiramei=まちこ"});
        // The reading is given in hiragana although it sits in the katakana row. The katakana
        // boxes must get it converted, the hiragana boxes as it is.
        row("a haiku poet", "小林一茶", "こばやしいっさ",
            {"sei=小林", "mei=一茶", "kanasei=コバヤシ", "kanamei=イッサ", "hirasei=こばやし",
             "hiramei=いっさ"});
        // 東 and 東海 are surnames too; the given name is in hiragana.
        row("a given name in hiragana", "東海林さだお", "ショウジサダオ",
            {"sei=東海林", "mei=さだお", "kanasei=ショウジ", "kanamei=サダオ", "hirasei=しょうじ",
             "hiramei=さだお"});
        // 坂 is a surname too, and サカ a reading of it.
        row("the longest surname", "坂本龍馬", "サカモトリョウマ",
            {"sei=坂本", "mei=龍馬", "kanasei=サカモト", "kanamei=リョウマ", "hirasei=さかもと",
             "hiramei=りょうま"});
        // Without a reading the kanji can still be split, so two boxes are filled while the other
        // four each name the missing value under their own label.
        row("the longest surname, no reading", "東山魁夷", "",
            {"sei=東山", "mei=魁夷", "kanasei!セイは値がありません", "kanamei!メイは値がありません",
             "hirasei!せいは値がありません", "hiramei!めいは値がありません"});
        row("a one-kanji surname", "林真理子", "ハヤシマリコ",
            {"sei=林", "mei=真理子", "kanasei=ハヤシ", "kanamei=マリコ", "hirasei=はやし",
             "hiramei=まりこ"});
        // 太田和 is a surname as well, but leaves 子, no given name.
        row("a longer surname that leaves no given name", "太田和子", "",
            {"sei=太田", "mei=和子", "kanasei!セイは値がありません", "kanamei!メイは値がありません",
             "hirasei!せいは値がありません", "hiramei!めいは値がありません"});
        // 小野里 leaves 美, a given name too: the reading tells.
        row("the reading tells the surname", "小野里美", "オノサトミ",
            {"sei=小野", "mei=里美", "kanasei=オノ", "kanamei=サトミ", "hirasei=おの",
             "hiramei=さとみ"});
        // The same kanji as above, but now the space in the reading decides: オノ before it fits 小野
        // and not the longer 小野里.
        row("the reading's space tells the surname", "小野里美", "オノ サトミ",
            {"sei=小野", "mei=里美", "kanasei=オノ", "kanamei=サトミ", "hirasei=おの",
             "hiramei=さとみ"});
        // The kanji is split at its own space. The reading has none and is cut after ヤマダ, a
        // reading of the surname already found.
        row("the kanji at its space, the reading by its surname", "山田 花子", "ヤマダハナコ",
            {"sei=山田", "mei=花子", "kanasei=ヤマダ", "kanamei=ハナコ", "hirasei=やまだ",
             "hiramei=はなこ"});
        // The kanji and the reading succeed or fail separately: the first two boxes are left with
        // a reason while the four for the reading are filled.
        row("a reading split by the readings alone", "小鳥遊太郎", "タカナシタロウ",
            {"sei!名前を姓と名に分けられません", "mei!名前を姓と名に分けられません",
             "kanasei=タカナシ", "kanamei=タロウ", "hirasei=たかなし", "hiramei=たろう"});
        // When both fail, each side gives its own reason. The hiragana boxes also speak of フリガナ,
        // since the katakana row is the only reading there is.
        row("a name and reading the list cannot split", "ヴィクトリアベッカム",
            "ヴィクトリアベッカム",
            {"sei!名前を姓と名に分けられません", "mei!名前を姓と名に分けられません",
             "kanasei!フリガナを姓と名に分けられません", "kanamei!フリガナを姓と名に分けられません",
             "hirasei!フリガナを姓と名に分けられません",
             "hiramei!フリガナを姓と名に分けられません"});
    }
    void spacelessNames() {
        QFETCH(QString, kanji);
        QFETCH(QString, kana);
        QFETCH(QString, result);
        // Stops with the install hint when the list is absent. Otherwise the rows that need it
        // would fail with mismatches that do not tell the cause.
        QVERIFY2(QFile::exists(NameDictionary::DefaultFile()),
                 "Debian's list of names is missing: install mecab-ipadic (scripts/setup.sh)");
        Person p = taro();
        p.rows[0] = kanji;
        p.rows[1] = kana;
        // The first person's hiragana row belongs to another name and has a space in it. Cleared,
        // it cannot supply the split that the test expects from the kanji and the katakana.
        p.rows[2] = QString();
        QVERIFY(same(outcome(splitNameForm(), p), result));
    }

    // Half-width boxes get the reading split in full width, then narrowed.
    void spacelessHalfwidthReading() {
        Person p = taro();
        p.rows[0] = QStringLiteral("佐々木希");
        p.rows[1] = QStringLiteral("ササキノゾミ");
        const QList<Field> form = {input("フリガナ（半角カナ） セイ", "kanasei"),
                                   input("フリガナ（半角カナ） メイ", "kanamei")};
        // The cut falls after ササキ in full width. Narrowed first, ゾ would become the two characters
        // ｿﾞ, and the text would no longer look like a full-width reading.
        QVERIFY(same(outcome(form, p), expected({"kanasei=ｻｻｷ", "kanamei=ﾉｿﾞﾐ"})));
    }

    // The list is the file's, whatever it holds; one in a folder that others
    // can write is not read.
    void spacelessFromAnotherList() {
        // The chosen file is shared by all tests, so it must be put back for those that follow. A
        // guard does it because a failing QVERIFY returns from the function at once and would skip
        // a line at the end.
        const auto back =
            qScopeGuard([] { NameDictionary::UseFile(NameDictionary::DefaultFile()); });
        const QString split = expected({"sei=山田", "mei=太郎", "kanasei=ヤマダ", "kanamei=タロウ",
                                        "hirasei=やまだ", "hiramei=たろう"});
        const QString left = expected(
            {"sei!名前を姓と名に分けられません", "mei!名前を姓と名に分けられません",
             "kanasei!フリガナを姓と名に分けられません", "kanamei!フリガナを姓と名に分けられません",
             "hirasei!フリガナを姓と名に分けられません",
             "hiramei!フリガナを姓と名に分けられません"});
        Person p = taro();
        p.rows[0] = QStringLiteral("山田太郎");
        p.rows[1] = QStringLiteral("ヤマダタロウ");
        p.rows[2] = QString();
        // Copied after the hiragana row was cleared, so it too has only kanji and katakana. This
        // name splits with Debian's list in spacelessNames but is not in SmallList, so it shows
        // that the other list is not consulted besides.
        Person nozomi = p;
        nozomi.rows[0] = QStringLiteral("佐々木希");
        nozomi.rows[1] = QStringLiteral("ササキノゾミ");

        QTemporaryDir own;
        const QString file = own.filePath(QStringLiteral("Noun.name.csv"));
        {
            // The inner block closes the file, so its bytes are on disk before the dictionary is
            // pointed at it. SmallList holds no zero byte, so writing it as a C string writes all
            // of it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(SmallList);
        }
        NameDictionary::UseFile(file);
        QVERIFY(same(outcome(splitNameForm(), p), split));
        QVERIFY(same(outcome(splitNameForm(), nozomi), left));

        // Only the folder's permissions change, by adding access for others; the file and its
        // content stay as they were when the split worked.
        QVERIFY(QFile::setPermissions(own.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::WriteOther |
                                                      QFile::ReadOther | QFile::ExeOther));
        // The path is the one used before. The same name that was split a moment ago must now be
        // left, with the folder's mode as the only difference.
        NameDictionary::UseFile(file);
        QVERIFY(same(outcome(splitNameForm(), p), left));
    }

    // Without the list (not installed), a name without its space is left
    // as it always was; one with its space is split still.
    void spacelessWithoutTheList() {
        QTemporaryDir dir;
        // The folder is new and empty, so this names a file that does not exist.
        NameDictionary::UseFile(dir.filePath(QStringLiteral("Noun.name.csv")));
        const auto back =
            qScopeGuard([] { NameDictionary::UseFile(NameDictionary::DefaultFile()); });
        Person p = taro();
        p.rows[0] = QStringLiteral("山田太郎");
        p.rows[1] = QStringLiteral("ヤマダタロウ");
        p.rows[2] = QString();
        QVERIFY(
            same(outcome(splitNameForm(), p),
                 expected({"sei!名前を姓と名に分けられません", "mei!名前を姓と名に分けられません",
                           "kanasei!フリガナを姓と名に分けられません",
                           "kanamei!フリガナを姓と名に分けられません",
                           "hirasei!フリガナを姓と名に分けられません",
                           "hiramei!フリガナを姓と名に分けられません"})));
        // A space in both rows is enough to split them, so all six boxes are filled while the list
        // is still missing.
        p.rows[0] = QStringLiteral("山田 太郎");
        p.rows[1] = QStringLiteral("ヤマダ タロウ");
        QVERIFY(same(outcome(splitNameForm(), p),
                     expected({"sei=山田", "mei=太郎", "kanasei=ヤマダ", "kanamei=タロウ",
                               "hirasei=やまだ", "hiramei=たろう"})));
    }
};

// Creates no application object: the tests work on plain values and files and need no event loop.
QTEST_APPLESS_MAIN(FormFieldsTest)
#include "test_formfields.moc"
