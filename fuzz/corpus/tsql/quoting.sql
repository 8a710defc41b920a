/* c */ SELECT [a]]b], "q""x", -- line
1