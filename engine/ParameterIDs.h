#pragma once

// The IDs of the twelve parameters, in the order the layout creates them. Hosts save automation
// and projects under these strings and the editor binds its controls by them: never rename one.
namespace ParamIDs
{
inline constexpr const char* type = "type";
inline constexpr const char* mode = "mode";
inline constexpr const char* pressure = "pressure";
inline constexpr const char* length = "length";
inline constexpr const char* flutter = "flutter";
inline constexpr const char* wetness = "wetness";
inline constexpr const char* tension = "tension";
inline constexpr const char* cheeks = "cheeks";
inline constexpr const char* sag = "sag";
inline constexpr const char* release = "release";
inline constexpr const char* cabin = "cabin";
inline constexpr const char* gain = "gain";
} // namespace ParamIDs
