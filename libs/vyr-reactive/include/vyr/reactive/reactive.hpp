#pragma once
// The whole reactive library.

#include "vyr/reactive/blocking.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/keys.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/poster.hpp"
#include "vyr/reactive/runtime.hpp"
#include "vyr/reactive/signal.hpp"
