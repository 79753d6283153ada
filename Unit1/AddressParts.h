#pragma once
// An address in the parts that forms ask for in separate fields. Plain text
// in, plain text out; no widgets.
#include "Postal/PostalCodes.h"

#include <QList>
#include <QString>

namespace AddressParts {

struct Parts {
    QString prefecture;      // 都道府県
    QString municipality;    // 市区町村, with 郡 and the ward of a designated city
    QString town;            // 町域・番地: the rest up to the building
    QString building;        // 建物: the building and room
    QString afterPrefecture; // the address as written after its prefecture
};

// Known places (the postal code's) are taken where the address starts with
// their names; then the municipalities that `names` knows in the address's
// prefecture (in any, without one); the rules of Japanese addresses
// otherwise. Blanks of either width may stand between the parts. A part that
// cannot be told is empty.
Parts Split(const QString& address, const QList<PostalCodes::Place>& known = {},
            const PostalCodes::Directory* names = nullptr);

} // namespace AddressParts
