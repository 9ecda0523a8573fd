#pragma once
// The senders' settings file is the shared XML key/value file.
#include "common/xmlcfg.h"
