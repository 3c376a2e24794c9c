#pragma once

// The shared text, phone, MIME, charset, form-field, date and random utilities in one include.
#include "core/charset.h"
#include "core/date_utils.h"
#include "core/form_encoding.h"
#include "core/mime_utils.h"
#include "core/phone_utils.h"
#include "core/random.h"
#include "core/regexp.h"
#include "core/text_utils.h"
