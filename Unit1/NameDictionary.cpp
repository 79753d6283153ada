#include "Unit1/NameDictionary.h"

#include "Platform/System/FileAccess.h"
#include "Platform/System/Folders.h"
#include "Platform/System/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <memory>
#include <unicode/unistr.h>

namespace {

// Far above Debian's file (2.4 MB): anything larger is not that list.
constexpr qsizetype MaxFileSize = qsizetype(16) << 20;

// Hiragana as katakana, the writing the list's readings are in.
QString katakana(QString s) {
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E) c = QChar(u + 0x60);
    }
    return s;
}

QString fromEucJp(const QByteArray& bytes) {
    const icu::UnicodeString u(bytes.constData(), int32_t(bytes.size()), "EUC-JP");
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\u3000';
}

std::unique_ptr<NameDictionary>& shared() {
    static std::unique_ptr<NameDictionary> instance;
    return instance;
}

} // namespace

QString NameDictionary::DefaultFile() {
    return QStringLiteral("/usr/share/mecab/dic/ipadic/Noun.name.csv");
}

NameDictionary::NameDictionary(QString file) : file_(std::move(file)) {}

const NameDictionary& NameDictionary::Shared() {
    if (!shared()) shared() = std::make_unique<NameDictionary>(DefaultFile());
    return *shared();
}

void NameDictionary::UseFile(const QString& file) {
    shared() = std::make_unique<NameDictionary>(file);
}

bool NameDictionary::Available() const {
    read();
    return !surnames_.isEmpty();
}

void NameDictionary::read() const {
    if (read_) return;
    read_ = true;
    if (!QFileInfo::exists(file_)) {
        qCInfo(lcDesktop) << "no name list at" << file_ << ": names are split at their space only";
        return;
    }
    // Only a list that the user or root can have put there, as for the postal table.
    const QString folder = QFileInfo(file_).absolutePath();
    if (const QString why = Folders::Untrusted(QFile::encodeName(folder)); !why.isEmpty()) {
        qCWarning(lcDesktop) << "name list not read from" << folder << ":" << why;
        return;
    }
    const FileAccess::Contents file = FileAccess::ReadWhole(QFile::encodeName(file_), MaxFileSize);
    if (!file.bytes) {
        qCWarning(lcDesktop) << "name list not read from" << file_ << ":"
                             << FileAccess::Reason(file.problem, true, MaxFileSize);
        return;
    }
    const QString text = fromEucJp(*file.bytes);
    // 山田,1290,1290,…,名詞,固有名詞,人名,姓,*,*,山田,ヤマダ,ヤマダ
    for (QStringView line : QStringView(text).split(u'\n')) {
        const QList<QStringView> f = line.split(u',');
        if (f.size() < 12 || f[0].isEmpty() || f[4] != u"名詞" || f[5] != u"固有名詞" ||
            f[6] != u"人名")
            continue;
        const QString written = f[0].toString();
        const QString reading = f[11] == u"*" ? QString() : f[11].toString();
        if (f[7] == u"姓") {
            QStringList& readings = surnames_[written];
            if (reading.isEmpty() || readings.contains(reading)) continue;
            readings << reading;
            surnameReadings_.insert(reading);
        } else if (f[7] == u"名") {
            givenNames_.insert(written);
            if (!reading.isEmpty()) givenReadings_.insert(reading);
        }
    }
    qCInfo(lcDesktop) << "name list read from" << file_ << ":" << surnames_.size() << "surnames,"
                      << givenNames_.size() << "given names";
}

std::optional<qsizetype> NameDictionary::SplitName(const QString& name,
                                                   const QString& reading) const {
    read();
    QString kana = katakana(reading);
    kana.removeIf(isBlank);
    const auto agrees = [&](const QString& surname) {
        for (const QString& r : surnames_.value(surname))
            if (kana.size() > r.size() && kana.startsWith(r)) return true;
        return false;
    };
    const auto given = [&](const QString& rest) {
        return givenNames_.contains(rest) || givenReadings_.contains(katakana(rest));
    };
    std::optional<qsizetype> best;
    int bestScore = -1;
    for (qsizetype length = name.size() - 1; length > 0; --length) {
        const QString surname = name.left(length);
        if (!surnames_.contains(surname)) continue;
        const int score = (agrees(surname) ? 2 : 0) + (given(name.mid(length)) ? 1 : 0);
        if (score > bestScore) {
            best = length;
            bestScore = score;
        }
    }
    return best;
}

std::optional<qsizetype> NameDictionary::SplitReading(const QString& reading,
                                                      const QString& surname) const {
    read();
    const QString kana = katakana(reading.trimmed());
    const auto best = [&](const auto& candidates) {
        std::optional<qsizetype> out;
        int outScore = -1;
        for (qsizetype length : candidates) {
            const int score = givenReadings_.contains(kana.mid(length)) ? 1 : 0;
            if (score > outScore || (score == outScore && length > *out)) {
                out = length;
                outScore = score;
            }
        }
        return out;
    };
    QList<qsizetype> ofSurname;
    for (const QString& r : surnames_.value(surname))
        if (kana.size() > r.size() && kana.startsWith(r)) ofSurname << r.size();
    if (auto at = best(ofSurname)) return at;
    QList<qsizetype> any;
    for (qsizetype length = kana.size() - 1; length > 0; --length)
        if (surnameReadings_.contains(kana.left(length))) any << length;
    return best(any);
}
