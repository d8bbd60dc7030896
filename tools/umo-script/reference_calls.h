#pragma once
// The calls as docs/reference.md describes them, where their names and help are written once:
// scripts/reference.py --cxx makes ReferenceCalls() from it at build time, and the operation
// table takes each row's parameter names and one line of help from there.

#include <span>
#include <string_view>

namespace umo::script {

struct ReferenceCall {
  std::string_view name;        // "PutDot"
  std::string_view parameters;  // the C++ parameter names, a space between two: "x y colour"
  std::string_view help;        // the first sentence of what it does
};

std::span<const ReferenceCall> ReferenceCalls();

}  // namespace umo::script
