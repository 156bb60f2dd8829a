// Named catalogue entries and the check that a name goes to its own
// catalogue.
//
// The generated header cmdproc/msg_ids.h gives every named message of a
// catalogue <c>_msg the type msg::Id<msg::<c>_msg>: msg::kelda::pick_terminals
// is an Id<kelda_msg> holding 216. An Id reads as its number wherever an int
// is asked for (arrays, switch labels, arithmetic), so a caller may keep and
// hand on numbers as before. A call that names its catalogue and a number,
//
//     print_message("app_msg", msg::app::no_such_viewport, n);
//
// takes the catalogue as msg::CatalogueOf<C>, where C comes from the Id, and
// that name is checked while compiling: msg::kelda::pick_terminals handed to
// print_message("app_msg", ...) fails at the call with a note naming
// a_message_of_another_catalogue_is_named_here. The catalogue name must then
// be a constant (a literal or a constexpr name); a number that is a plain int
// takes the unchecked overload, as every number did before.
//
// A function that takes a number of one fixed catalogue (a prompt of
// kelda_msg) takes msg::Of<C>: a plain int or an Id of that catalogue, and no
// Id of another.
#pragma once

#include <concepts>
#include <type_traits>

namespace msg {

template <class C>
struct Id {
    int number;
    constexpr operator int() const { return number; }
};

template <class T>
inline constexpr bool is_id = false;
template <class C>
inline constexpr bool is_id<Id<C>> = true;

// A number that is not a named entry: an int, an enumerator, a computed value.
template <class N>
concept Number = std::is_convertible_v<N, int> && !is_id<std::remove_cvref_t<N>>;

// Not constexpr, so that reaching it while compiling fails the call and the
// compiler names it.
void a_message_of_another_catalogue_is_named_here();

constexpr bool same_text(const char* a, const char* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// The catalogue name of a call whose number is an Id<C>: C::file, checked
// while compiling.
template <class C>
struct CatalogueName {
    const char* name;
    consteval CatalogueName(const char* given) : name(given) {
        if (!given || !same_text(given, C::file)) a_message_of_another_catalogue_is_named_here();
    }
};
// The same, as a parameter type that C is not deduced from.
template <class C>
using CatalogueOf = std::type_identity_t<CatalogueName<C>>;

// A number of the catalogue C: a plain number or a named entry of C.
template <class C>
struct Of {
    int number;
    template <Number N>
    constexpr Of(N n) : number(static_cast<int>(n)) {}
    constexpr Of(Id<C> id) : number(id.number) {}
    template <class D>
    Of(Id<D>) = delete;  // a named entry of another catalogue
    constexpr operator int() const { return number; }
};

}  // namespace msg
