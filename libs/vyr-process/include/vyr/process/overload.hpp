#pragma once
// One callable out of several lambdas, for std::visit over a variant:
//   std::visit(Overload{[](const A&) {...}, [](const auto&) {...}}, value);

namespace vyr::process {

template <class... Fs>
struct Overload : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overload(Fs...) -> Overload<Fs...>;

}  // namespace vyr::process
