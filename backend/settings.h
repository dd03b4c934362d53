#pragma once
// Provider settings kept in the database: release info, the change-IP switch, the bypass
// address, whether registration is open, and the account-server address discovery names.

#include <cstdint>
#include <string>
#include <string_view>

#include "backend/database.h"

namespace qor::backend {

// Setting names.
inline constexpr std::string_view kLatestVersion = "latest_version";
inline constexpr std::string_view kUpdateMode = "update_mode";
inline constexpr std::string_view kDownloadUrl = "download_url";
inline constexpr std::string_view kChangeIp = "changeip";
inline constexpr std::string_view kBypass = "bypass";
inline constexpr std::string_view kRegistration = "registration";
inline constexpr std::string_view kAccountHost = "account_host";
inline constexpr std::string_view kTrialDays = "trial_days";
// Bumped by every change of areas or lines, so servers know when their rendered lists are stale.
inline constexpr std::string_view kCatalogueVersion = "catalogue_version";

// The value, or `fallback` when the setting was never made.
std::string setting(sqlite::Database& db, std::string_view key, std::string_view fallback = {});
void set_setting(sqlite::Database& db, std::string_view key, std::string_view value);
std::int64_t catalogue_version(sqlite::Database& db);
// Call inside the transaction that changed the catalogue.
void bump_catalogue_version(sqlite::Database& db);

}  // namespace qor::backend
