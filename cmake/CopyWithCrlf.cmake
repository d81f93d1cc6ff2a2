# Copies a text file with Windows' line endings (CR LF), which older
# Notepads need to show its lines apart:
#   cmake -DFROM=FILE -DTO=FILE -P CopyWithCrlf.cmake
file(READ "${FROM}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TO}.new" "${text}")
file(RENAME "${TO}.new" "${TO}")
