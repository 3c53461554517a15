// The names of a run's outputs, checked before anything is read: no output may name an input
// or another output of the same run.
#pragma once

#include <string>

namespace telmur_import {

// The input as an output in a folder records it: its absolute path with every link followed
// (the path as given when it cannot be followed).
std::string absoluteInput(const std::string& file);

} // namespace telmur_import
