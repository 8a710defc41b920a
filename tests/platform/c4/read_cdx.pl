#!/usr/bin/perl
# Prints every key of one tag of a compound index as Perl's XBase::Index
# reads it, for the layer's tests.
#
# Usage: read_cdx.pl INDEX.CDX TAG
# One line per key in index order: the record number, a tab, the key in
# hex (XBase::Index drops the trailing blanks). Exits with 3 when the
# module is not installed.
use strict;
use warnings;

eval { require XBase::Index; 1 } or exit 3;

my ($file, $tag) = @ARGV;
my $index = XBase::Index->new($file, 'tag' => $tag, 'type' => 'C')
    or die "cannot read tag $tag of $file: " . XBase::Index->errstr . "\n";
$index->prepare_select;
while (my ($key, $recno) = $index->fetch) {
    print $recno, "\t", unpack('H*', $key), "\n";
}
