// The TELMUR loader: everything a host compiles against.
#pragma once

#include <telmur/Module.h>
#include <telmur/Containers.h>
#include <telmur/SDK.h>
#include <telmur/Model.h>
#include <telmur/Wrappers.h>
#include <telmur/Mechanism.h>
