#pragma once

#include <QtGlobal>

// Qt Quick 6.4 reports every item as enabled to assistive tools, so a disabled button reads as one that
// can be pressed; it calls every static text focusable, and leaves a popup's dialog without a name.
// install() puts a thin layer over Qt Quick's own interface of each accessible item that adds the
// disabled state, drops the focusable state of texts that take no focus, and names a sheet by its
// title; children and actions stay Qt Quick's.
namespace ItemAccessible {

// Whether stock Qt Quick reports a disabled item as disabled itself; from then on the layer leaves that
// state to it. Remove that part when the oldest supported Qt is at or past this version; tst_stockaccessible
// fails when stock Qt Quick disagrees with it, either way. The text and sheet parts go once stock Qt Quick
// does the same (check: the view tests' accessibility checks pass with install() doing nothing).
inline constexpr bool stockReportsDisabled = QT_VERSION >= QT_VERSION_CHECK(6, 5, 0);

// Once per process, before the first view is shown; later calls do nothing.
void install();

} // namespace ItemAccessible
