#include "Postal/PostalCodes.h"

#include "Platform/System/FileAccess.h"
#include "Platform/System/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QtEndian>

#include <optional>
#include <zlib.h>

namespace PostalCodes {
namespace {

// The file: magic, the data's date, then the table as qCompress packs it
// (its unpacked size, big-endian, then zlib).
constexpr char Magic[] = "PZIPDAT1";
constexpr qsizetype MagicSize = 8, DateSize = 10, HeaderSize = MagicSize + DateSize;

} // namespace

// The unpacked table, laid out by scripts/postal-data.js: counts, codes
// (ascending), town offsets, areas (prefecture and municipality offsets),
// area indices, then the NUL-ended UTF-8 strings.
class Table {
public:
    static std::optional<Table> Read(const QString& path) {
        // Read whole, not mapped: a file cut short meanwhile cannot stop the
        // program. Another user's file or link is not read.
        const FileAccess::Contents file =
            FileAccess::ReadWhole(QFile::encodeName(path), MaxFileSize);
        if (!file.bytes) return {};
        const QByteArray& bytes = *file.bytes;
        if (bytes.size() <= HeaderSize + 4 || !bytes.startsWith(Magic)) return {};
        // The stated size is checked before any memory is given to it, and
        // unpacking stops where it ends: a small file that unpacks to far
        // more is refused at once.
        const quint32 size = qFromBigEndian<quint32>(bytes.constData() + HeaderSize);
        if (size < 12 || size > MaxTableSize) return {};
        Table t;
        t.data_.resize(size);
        uLongf unpacked = size;
        if (::uncompress(reinterpret_cast<Bytef*>(t.data_.data()), &unpacked,
                         reinterpret_cast<const Bytef*>(bytes.constData()) + HeaderSize + 4,
                         uLong(bytes.size() - HeaderSize - 4)) != Z_OK ||
            unpacked != size)
            return {};
        t.n_ = t.u32(0);
        const quint64 areas = t.u32(4), pool = t.u32(8);
        t.towns_ = 12 + 4 * quint64(t.n_);
        t.areas_ = t.towns_ + 4 * quint64(t.n_);
        t.areaIndex_ = t.areas_ + 8 * areas;
        t.pool_ = t.areaIndex_ + 2 * quint64(t.n_);
        // Every string offset below is checked against the pool, which ends
        // in a NUL, so no read leaves the table.
        if (quint64(t.data_.size()) != t.pool_ + pool || pool == 0 || t.data_.back() != 0)
            return {};
        t.areaCount_ = quint32(areas);
        return t;
    }

    QList<Place> Find(quint32 code) const {
        quint32 lo = 0, hi = n_;
        while (lo < hi) {
            const quint32 mid = lo + (hi - lo) / 2;
            if (u32(12 + 4 * quint64(mid)) < code)
                lo = mid + 1;
            else
                hi = mid;
        }
        QList<Place> places;
        for (quint32 i = lo; i < n_ && u32(12 + 4 * quint64(i)) == code; ++i) {
            const quint32 area = qFromLittleEndian<quint16>(at(areaIndex_ + 2 * quint64(i)));
            if (area >= areaCount_) break;
            places.append({text(u32(areas_ + 8 * quint64(area))),
                           text(u32(areas_ + 8 * quint64(area) + 4)),
                           text(u32(towns_ + 4 * quint64(i)))});
        }
        return places;
    }

    // Every (prefecture, municipality) pair of the table's areas.
    QMultiHash<QString, QString> Municipalities() const {
        QMultiHash<QString, QString> names;
        QSet<QString> seen;
        for (quint32 a = 0; a < areaCount_; ++a) {
            const QString prefecture = text(u32(areas_ + 8 * quint64(a)));
            const QString municipality = text(u32(areas_ + 8 * quint64(a) + 4));
            if (municipality.isEmpty() || seen.contains(prefecture + u'\t' + municipality))
                continue;
            seen.insert(prefecture + u'\t' + municipality);
            names.insert(prefecture, municipality);
        }
        return names;
    }

private:
    const char* at(quint64 offset) const { return data_.constData() + offset; }
    quint32 u32(quint64 offset) const { return qFromLittleEndian<quint32>(at(offset)); }
    QString text(quint32 offset) const {
        if (pool_ + offset >= quint64(data_.size())) return {};
        return QString::fromUtf8(at(pool_ + offset));
    }

    QByteArray data_;
    quint32 n_ = 0, areaCount_ = 0;
    quint64 towns_ = 0, areas_ = 0, areaIndex_ = 0, pool_ = 0;
};

namespace {

bool isDash(QChar c) {
    // Hyphen-minus, the Unicode hyphens and dashes, the minus sign and the
    // prolonged-sound mark that Japanese input methods give for "-".
    const char16_t u = c.unicode();
    return u == u'-' || (u >= 0x2010 && u <= 0x2015) || u == 0x2212 || u == 0x30FC;
}

} // namespace

QString Normalize(const QString& text) {
    // NFKC folds full-width digits and signs to their ASCII forms.
    QString s = text.normalized(QString::NormalizationForm_KC).trimmed();
    if (s.startsWith(u'〒')) s = s.mid(1).trimmed();
    // A space (either width: NFKC made it one) stands where forms print a hyphen.
    if (s.size() == 8 && (isDash(s.at(3)) || s.at(3) == u' ')) s.remove(3, 1);
    if (s.size() != 7) return {};
    for (QChar c : s)
        if (c < u'0' || c > u'9') return {};
    return s;
}

Directory::Directory(const QString& dataFile) : dataFile_(dataFile) {}
Directory::~Directory() = default;
Directory::Directory(Directory&&) noexcept = default;
Directory& Directory::operator=(Directory&&) noexcept = default;

const Table* Directory::loaded() const {
    if (!read_) {
        read_ = true;
        if (std::optional<Table> t = Table::Read(DataFile()))
            table_ = std::make_unique<const Table>(std::move(*t));
    }
    return table_.get();
}

QList<Place> Directory::Lookup(const QString& code) const {
    const QString digits = Normalize(code);
    if (digits.isEmpty() || !loaded()) return {};
    return loaded()->Find(digits.toUInt());
}

QStringList Directory::Municipalities(const QString& prefecture) const {
    if (!municipalities_) {
        if (!loaded()) return {};
        municipalities_ =
            std::make_unique<const QMultiHash<QString, QString>>(loaded()->Municipalities());
    }
    return prefecture.isEmpty() ? municipalities_->values() : municipalities_->values(prefecture);
}

bool Directory::Available() const {
    return loaded() != nullptr;
}

QString Directory::DataDate() const {
    const QString path = DataFile();
    if (path.isEmpty() || FileAccess::OwnedByOthers(QFile::encodeName(path))) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray header = file.read(HeaderSize);
    if (header.size() != HeaderSize || !header.startsWith(Magic)) return {};
    return QString::fromLatin1(header.mid(MagicSize));
}

QString Directory::DataFile() const {
    return dataFile_.isEmpty() ? InstalledDataFile() : dataFile_;
}

QString TrustedDataFile(const QStringList& folders) {
    for (const QString& folder : folders) {
        const QString file = QDir(folder).filePath(QStringLiteral("postal-codes.dat"));
        const PathBytes path = QFile::encodeName(file);
        if (Folders::IsFile(path) && Folders::Untrusted(QFile::encodeName(folder)).isEmpty() &&
            !FileAccess::OwnedByOthers(path))
            return file;
    }
    return {};
}

QString InstalledDataFile() {
    const QString program = QCoreApplication::applicationDirPath();
    return TrustedDataFile(
        {program, QDir::cleanPath(program + QStringLiteral("/" PIRUM_POSTAL_FROM_PROGRAM))});
}

} // namespace PostalCodes
