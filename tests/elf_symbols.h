// Symbols of an ELF shared library, read from the file itself.
#pragma once

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace e2e {

// Names of the symbols defined in the table of the given type: SHT_DYNSYM for what the
// library exports (global and weak symbols only), SHT_SYMTAB for everything it carries.
inline std::set<std::string> defined_symbols(const std::string& path, std::uint32_t table) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (std::size_t i = 0; i < sections.size(); ++i)
        std::memcpy(&sections[i], file.data() + header.e_shoff + i * header.e_shentsize, sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != table) continue;
        const Elf64_Shdr& strings = sections.at(section.sh_link);
        for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= section.sh_size; offset += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, file.data() + section.sh_offset + offset, sizeof symbol);
            if (symbol.st_shndx == SHN_UNDEF) continue;
            const int binding = ELF64_ST_BIND(symbol.st_info);
            if (table == SHT_DYNSYM && binding != STB_GLOBAL && binding != STB_WEAK) continue;
            names.insert(file.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

// Names of the defined, exported symbols in the dynamic symbol table.
inline std::set<std::string> exported_symbols(const std::string& path) {
    return defined_symbols(path, SHT_DYNSYM);
}

}  // namespace e2e
