// Element wrappers: one class per schema class, by family.
#pragma once

// In dependency order, which is also the order a reader meets them.
// clang-format off
#include <telmur/Model.h>

#include <telmur/wrappers/Descriptive.h>
#include <telmur/wrappers/ProductStructure.h>
#include <telmur/wrappers/ProductStructureUsage.h>
#include <telmur/wrappers/DesignElements.h>
#include <telmur/wrappers/Transforms.h>
#include <telmur/wrappers/Constraints.h>
#include <telmur/wrappers/MechanismWrappers.h>
// clang-format on
