#pragma once

// Qt Quick 6.4 reports every item as enabled to assistive tools, so a disabled button reads as one that
// can be pressed; it calls every static text focusable, and leaves a popup's dialog without a name.
// install() puts a thin layer over Qt Quick's own interface of each accessible item that adds the
// disabled state, drops the focusable state of texts that take no focus, and names a sheet by its
// title; children and actions stay Qt Quick's.
namespace ItemAccessible {

// Once per process, before the first view is shown; later calls do nothing.
void install();

} // namespace ItemAccessible
