#pragma once

// The Secret Service schema of the credentials item, shared with the tests that plant and count
// items. Include it before any Qt header: GLib's headers name a member "signals", which Qt
// defines as a macro.

#include <libsecret/secret.h>

namespace quilm {

// Attributes "service" and "account". SECRET_SCHEMA_NONE also matches on the schema's name;
// SECRET_SCHEMA_DONT_MATCH_NAME finds items by their attributes alone.
const SecretSchema* credentialsSchema(SecretSchemaFlags flags = SECRET_SCHEMA_NONE);

} // namespace quilm
