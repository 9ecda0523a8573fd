#pragma once
// The shared utility routines in one include: text, numbers, dates, check
// digits, system routines, stored-password scrambling, packed data, code pages.
#include "common/core/codepages.h"
#include "common/core/globals.h"
#include "common/core/log.h"
#include "common/core/packed.h"
#include "common/core/qzerror.h"
#include "common/core/scramble.h"
#include "common/core/sysutils.h"
#include "common/core/textutils.h"
