#pragma once

// Qt Quick 6.4 reports every item as enabled to assistive tools, so a disabled button reads as one that
// can be pressed. install() puts a thin layer over Qt Quick's own interface of each accessible item that
// adds the disabled state; role, name, children and actions stay Qt Quick's.
namespace ItemAccessible {

// Once per process, before the first view is shown; later calls do nothing.
void install();

} // namespace ItemAccessible
