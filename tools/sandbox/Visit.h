#pragma once
// One visitor for a variant made of several lambdas, one per alternative:
// std::visit(Overloaded{[](const A&) {...}, [](const B&) {...}}, variant).

namespace sandbox {

template <typename... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
// Spelled out: not every compiler deduces an aggregate's template arguments by itself.
template <typename... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

}  // namespace sandbox
