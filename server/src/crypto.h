// Password hashes (libsodium's Argon2id), random tokens and codes, SHA-256.
#pragma once

#include <string>

namespace kalvor::server {

enum class HashCost { Min, Interactive, Moderate };

bool cryptoInit();
std::string hashPassword(const std::string& password, HashCost cost);
bool checkPassword(const std::string& hash, const std::string& password);
std::string sha256Hex(const std::string& text);
std::string randomToken();  // 64 hex characters, 256 bits
std::string randomCode(const char* alphabet, int length);
std::string randomDigits(int length);

}  // namespace kalvor::server
