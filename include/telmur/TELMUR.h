// The TELMUR loader: everything a host compiles against.
#pragma once

// In dependency order, which is also the order a reader meets them.
// clang-format off
#include <telmur/Module.h>
#include <telmur/Containers.h>
#include <telmur/SDK.h>
#include <telmur/Model.h>
#include <telmur/Wrappers.h>
#include <telmur/Mechanism.h>
// clang-format on
