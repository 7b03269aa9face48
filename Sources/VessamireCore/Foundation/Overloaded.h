// One visitor made of several lambdas, for std::visit over a variant:
//
//   std::visit(Overloaded{[](const A&) { ... }, [](const B&) { ... }}, value);
#pragma once

namespace vessamire {

template <class... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

}  // namespace vessamire
