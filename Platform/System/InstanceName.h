#pragma once
// The name of the mark a running Pirum holds: its single-instance guard
// takes it, and another program of ours finds that copy's socket by it
// (InstanceSocketPath).

namespace InstanceName {

inline constexpr const char* Pirum = "Ident4951";

} // namespace InstanceName
