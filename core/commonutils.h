#pragma once
// The shared utility routines in one include: text, numbers, dates, check
// digits, system routines, stored-password scrambling, packed data, code pages.
#include "core/codepages.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/packed.h"
#include "core/qzerror.h"
#include "core/scramble.h"
#include "core/sysutils.h"
#include "core/textutils.h"
