// Until the window and the commands exist: reads a table's columns and rows
// and says what it found.

#include <iostream>

#include "model/nsp_exception.h"
#include "table/table.h"
#include "table/tokenizer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tabulink TABLE.csv\n";
    return 2;
  }
  try {
    CTable table;
    table.path = argv[1];
    table.loadColumnNames();
    std::cout << table.path << ": columns";
    for (const std::string& name : table.columnNames) std::cout << " [" << name << "]";
    CTokenizer tokenizer(table.path);
    CTable::beginRowPass(tokenizer);
    std::string first, second;
    long rows = 0;
    while (CTable::readRowCells(tokenizer, 0, 1, first, second)) ++rows;
    std::cout << "; " << rows << " rows\n";
    return 0;
  } catch (const nsp_exception& failure) {
    std::cerr << failure.what() << '\n';
    return 1;
  }
}
