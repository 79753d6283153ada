#pragma once
#include <QString>

// Text from outside (a value, a name, a file's path) as it goes into a
// sentence of ours in a box or a note: between the bidirectional isolates
// U+2068 and U+2069, so that a right-to-left mark or override in it (U+202E)
// turns only that text around, never the sentence it stands in. An isolate
// end of its own that would close ours early is left out; isolates it opens
// and never closes are closed before ours.
QString Isolated(const QString& text);
