// Mechanism analysis: naming, definitions, components, constraints, links and the root.
#pragma once

// In dependency order, which is also the order a reader meets them.
// clang-format off
#include <telmur/Wrappers.h>

#include <telmur/mechanism/Naming.h>
#include <telmur/mechanism/Definition.h>
#include <telmur/mechanism/Component.h>
#include <telmur/mechanism/Constraint.h>
#include <telmur/mechanism/Link.h>
#include <telmur/mechanism/Root.h>
#include <telmur/mechanism/EnumNames.h>
// clang-format on
