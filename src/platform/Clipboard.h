#pragma once

#include <QString>

// The system clipboard, for share links.
namespace Clipboard {
// Clears the clipboard, then puts `text` on it as plain text.
void copyPlainText(const QString &text);
} // namespace Clipboard
