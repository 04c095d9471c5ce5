// Checks and steps that the connection rules, the deletes and the retypes
// share: reading a component's joints safely, checking a joint before it is
// made, and recording a new signal line on both of its ends.
#pragma once

#include <string>
#include <vector>

#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "items/flumo_sig_line.h"

// The lines stored on one side of a component at one point; none when there
// are none (the component's own getter refuses a free point).
std::vector<flumo_sig_line*> lines_at(flumo_component& component, int point, bool input_side);

// Whether the component stores this very line on that side at that point.
bool stores_line(flumo_component& component, int point, bool input_side,
                 const flumo_sig_line& line);

// The midpoint of two items' positions; a missing coordinate counts as 0.
std::vector<float> midpoint(const flumo_item& first, const flumo_item& second);

// Refuses to plug the node into the component's hydraulic point: a point the
// component does not have, a core quantity that differs from the node's, or a
// node the component already holds at one of its points.
void check_node_joint(flumo_component& component, int point, flumo_node& node);

// Runs a new line's own attach checks for both ends on a scratch line, so
// that a refused end is found before either component stores anything.
void check_line_ends(const std::string& line_type, flumo_component& source, int source_point,
                     flumo_component& destination, int destination_point);

// Records a line on both ends: the source stores it on its output side, the
// destination on its input side, then the line takes its source and its
// destination.
void link_line(flumo_sig_line& line, flumo_component& source, int source_point,
               flumo_component& destination, int destination_point);

// Takes a line off one end, when that end still stores it.
void unlink_line_end(flumo_component& component, int point, bool input_side, flumo_sig_line& line);

// Runs the attach check of moving one end of a line to the target at the
// point, on a copy of the line; the line itself is not touched.
void check_line_move(const flumo_sig_line& line, flumo_component& target, int point,
                     bool input_side);

// Moves one end of a line from one component to another: the old end drops
// the line, the line takes the new end, the new end stores the line. A moved
// source marks the destination modified, so that its link is saved again.
void move_line_end(flumo_sig_line& line, flumo_component& from, flumo_component& to, int point,
                   bool input_side);
