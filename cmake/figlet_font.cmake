# The banner font is embedded at build time from Debian's figlet package.
set(ZARVEL_FIGLET_FONT "/usr/share/figlet/standard.flf" CACHE FILEPATH "FIGlet standard font")
