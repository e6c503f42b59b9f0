/* Added to the linker's own script for programs that use the delay-import
   libraries of cmake/DelayLoad.cmake: their tables are kept whole under
   --gc-sections (nothing refers to a name-table entry but the loader hook's
   arithmetic), and laid out per DLL head first and terminator last, as the
   plain import tables are. */
SECTIONS
{
  .didat BLOCK(__section_alignment__) :
  {
    KEEP (SORT(*)(.didat$4))
    KEEP (SORT(*)(.didat$5))
    KEEP (SORT(*)(.didat$6))
    KEEP (SORT(*)(.didat$7))
  }
}
INSERT AFTER .idata;
