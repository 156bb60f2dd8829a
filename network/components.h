// Components on netlines: building a component into a netline and taking
// it out again.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/lumdb/records.h"

struct FamilyLevel;

// The component's terminals that lie on the netline, in family order, with
// the index of the netline segment each lies on (kept for the length of one
// insertion).
struct TerminalsOnNetline {
    std::vector<int> terminals;
    std::unordered_map<int, int> segment;
};

// One external netline of a deleted component: side 0 it started at a
// component terminal, 1 it ended at one.
struct CutOff {
    int netline;
    int side;
};

int build_component(Point2 at, int iso, const SymbolParameters* params, const char* name, const char* label,
                    int netline, int layer, int depth, int font, int weight);
// Non-zero when the netline was cut into the component.
int insert_component(int instance, int netline);
// None when no terminal qualifies, or a single one whose state is not 1.
TerminalsOnNetline component_terminals_on_netline(int instance, int netline);
// 1 for a single terminal (both ends), 2 otherwise.
int choose_component_ends(const TerminalsOnNetline& on, int netline, int* upstream, int* downstream);
int cut_netline_into_component(int netline, int upstream, int downstream, const TerminalsOnNetline& on, int instance);
// Unties the component's external netlines from its terminals.
std::vector<CutOff> detach_component_netlines(int instance);
// 1 in the first level of the family, 2 in a later one, 0 absent.
int family_level_of(int id, const FamilyLevel* family);
// Joins the cut netlines into one or at a junction at `at`.
void rejoin_netlines(const std::vector<CutOff>& records, Point2 at, int layer, int depth);
